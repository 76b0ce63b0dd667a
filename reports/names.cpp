/*
 * Runs the names list by giving the report engine its file and layout; printsMemos stays false, so
 * the scan skips the memos.
 */
#include "reports/names.h"

#include "data/zorb.h"

namespace reports::names {

ReportSettings settings() {
  return {.file = &data::zorb,
          .report = reportDefinition,
          .progressLabel = "NAMES$PROGRESSWINDOW",
          .documentName = QStringLiteral("Zorbindex names list")};
}

}  // namespace reports::names

QCoro::Task<void> NAMES() {
  auto report = reports::runReport(reports::names::settings());
  co_await std::move(report);
}
