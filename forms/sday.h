// SDAY (module zorb004): the update form for one kind of special day in the
// Specials_Days file, called by the special-day list for its Insert, Change
// and Delete buttons with CallRequest 1, 2 or 3 and the special day in the
// Specials_Days record buffer.
#pragma once

#include <qcoro/qcorotask.h>

QCoro::Task<void> SDAY();
