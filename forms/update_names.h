// UPDATE_NAMES (module zorb001): the update form for one contact of the zorb
// file, called by the names browse for its Add, Change and Delete buttons
// with CallRequest 1, 2 or 3 and the contact in the zorb record buffer.
#pragma once

#include <qcoro/qcorotask.h>

QCoro::Task<void> UPDATE_NAMES();
