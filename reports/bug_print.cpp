/*
 * Runs the bug report by giving the report engine its file, layout and names; memos are switched
 * on because the layout prints two of them.
 */
#include "reports/bug_print.h"

#include "data/bug_report.h"

namespace reports::bug_print {

ReportSettings settings() {
  return {.file = &data::bug_report,
          .report = reportDefinition,
          .progressLabel = "BUG_PRINT$PROGRESSWINDOW",
          .documentName = QStringLiteral("Zorbindex bug report"),
          .printsMemos = true};
}

}  // namespace reports::bug_print

QCoro::Task<void> BUG_PRINT() {
  auto report = reports::runReport(reports::bug_print::settings());
  co_await std::move(report);
}
