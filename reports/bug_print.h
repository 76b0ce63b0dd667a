// BUG_PRINT: the bug report, every record of the bug_report file in record
// order, called by the bug form; it reads into the bug file's shared record
// and memo buffers.
#pragma once

#include <qcoro/qcorotask.h>

#include "reports/report_engine.h"

QCoro::Task<void> BUG_PRINT();

namespace reports::bug_print {

const runtime::ReportDefinition& reportDefinition();  // BUG_PRINT$REPORT
ReportSettings settings();

}  // namespace reports::bug_print
