// NAMES: the names list, every contact of the zorb file in record order,
// with the progress window, the preview and the optional printout.
#pragma once

#include <qcoro/qcorotask.h>

#include "reports/report_engine.h"

QCoro::Task<void> NAMES();

namespace reports::names {

const runtime::ReportDefinition& reportDefinition();  // NAMES$REPORT
ReportSettings settings();

}  // namespace reports::names
