// UPDATE_REL (module zorb006): the update form for one relation of the
// RELATIONS file (a relative's birthday, anniversary or other special day),
// called by the names browse's special-days list with CallRequest 1, 2 or 3
// and the record in the RELATIONS record buffer. Its calendar drops a day on
// the Birthday and Date entries; the special day's name is looked up in the
// Specials_Days file through the selection list.
#pragma once

#include <qcoro/qcorotask.h>

QCoro::Task<void> UPDATE_REL();
