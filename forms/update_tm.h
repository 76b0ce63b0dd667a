// UPDATE_TM (module zorb003): the update form for one appointment of the
// ASSOC file, called by the names browse's appointments list and by the
// appointments browse with CallRequest 1, 2 or 3 and the appointment in the
// ASSOC record buffer. Its month calendar gives the date by drag and drop.
#pragma once

#include <qcoro/qcorotask.h>

QCoro::Task<void> UPDATE_TM();
