// BUGS_UPDATE (module zorb009): the update form for one bug report of the
// bug_report file, called by the bug browse for its Insert, Change and Delete
// buttons with CallRequest 1, 2 or 3 and the report in the bug_report record
// and memo buffers. Its PRINT button runs the bug report.
#pragma once

#include <qcoro/qcorotask.h>

QCoro::Task<void> BUGS_UPDATE();
