// The report BUG_PRINT$REPORT: the heading and version line on every page,
// then one band per bug report with its two memos in frames, in thousandths
// of an inch.
#include "data/bug_report.h"
#include "data/field_binding.h"
#include "reports/bug_print.h"

namespace reports::bug_print {

namespace {

using runtime::ReportItemKind;

// Item positions count from the corner of their own band, while the bands themselves are placed on
// the page.
runtime::ReportDefinition build() {
  const runtime::FontSpec arial12{QStringLiteral("Arial"), 12};
  const runtime::FontSpec arial14{QStringLiteral("Arial"), 14};
  runtime::ReportDefinition report;
  report.label = "BUG_PRINT$REPORT";
  // The body takes up what header and footer leave: it runs from 1500, where the header ends, to
  // 1500 + 8750 = 10250, where the footer starts. Changing one height means moving its neighbours
  // too.
  report.body = QRect(500, 1500, 7500, 8750);
  report.header = {.x = 500, .y = 500, .width = 7500, .height = 1000, .items = {
      {.kind = ReportItemKind::kText, .text = QStringLiteral("Bug Report"), .x = 2396, .y = 313,
       .font = {QStringLiteral("Arial"), 26}},
      {.kind = ReportItemKind::kText, .text = QStringLiteral("Zorbindex Version .60 Beta 32 Bit"), .x = 1875, .y = 729,
       .font = {QStringLiteral("Arial"), 11}},
  }};
  // Only one band of 4417 fits whole in the body, since two would need 8834 of its 8750. Each memo
  // lies about 104 inside its frame, for example at 1771 + 104 = 1875, so frame and memo must be
  // moved together. The last frame ends at 3229 + 1146 = 4375, just inside the band.
  // BUG_DESCRIPTION prints under the operating system heading and BUG_DESC is the memo, so the two
  // are easily confused.
  report.detail = {.height = 4417, .items = {
      {.kind = ReportItemKind::kText, .text = QStringLiteral("Last Name:"), .x = 313, .y = 0, .font = arial12},
      {.kind = ReportItemKind::kText, .text = QStringLiteral("Authorization #"), .x = 1875, .y = 0, .font = arial12},
      {.kind = ReportItemKind::kText, .text = QStringLiteral("Bug"), .x = 3958, .y = 0, .font = arial12},
      {.kind = ReportItemKind::kText, .text = QStringLiteral("Date"), .x = 5625, .y = 0, .font = arial12},
      {.kind = ReportItemKind::kValue, .picture = "S20", .x = 104, .y = 313, .use = data::bound(data::BUG_LAST_NAME)},
      {.kind = ReportItemKind::kValue, .picture = "S20", .x = 1771, .y = 313, .use = data::bound(data::BUG_AUTHORAZATION_NO)},
      {.kind = ReportItemKind::kValue, .picture = "S20", .x = 3438, .y = 313, .use = data::bound(data::BUG_BUG)},
      {.kind = ReportItemKind::kValue, .picture = "S20", .x = 5104, .y = 313, .use = data::bound(data::BUG_DATE)},
      {.kind = ReportItemKind::kText, .text = QStringLiteral("Error Message"), .x = 521, .y = 729, .font = arial12},
      {.kind = ReportItemKind::kText, .text = QStringLiteral("Operating System"), .x = 4583, .y = 729, .font = arial12},
      {.kind = ReportItemKind::kValue, .picture = "S20", .x = 417, .y = 1042, .use = data::bound(data::BUG_ERR_MESSAGE)},
      {.kind = ReportItemKind::kValue, .picture = "S20", .x = 4583, .y = 1042, .use = data::bound(data::BUG_DESCRIPTION)},
      {.kind = ReportItemKind::kText, .text = QStringLiteral("Description of Bug"), .x = 2292, .y = 1458, .width = 1771,
       .height = 313, .font = arial14},
      {.kind = ReportItemKind::kBox, .x = 104, .y = 1771, .width = 6771, .height = 1042, .border = Qt::black},
      {.kind = ReportItemKind::kMultiLineValue, .x = 208, .y = 1875, .width = 6563, .height = 833,
       .use = data::bound(data::BUG_DESC)},
      {.kind = ReportItemKind::kText, .text = QStringLiteral("Suggestions"), .x = 2813, .y = 2917, .font = arial14},
      {.kind = ReportItemKind::kBox, .x = 104, .y = 3229, .width = 6875, .height = 1146, .border = Qt::black},
      {.kind = ReportItemKind::kMultiLineValue, .x = 208, .y = 3333, .width = 6563, .height = 938,
       .use = data::bound(data::BUG_SUG)},
  }};
  report.footer = {.x = 500, .y = 10250, .width = 7500, .height = 250};
  // The form covers all three bands: 1000 + 8750 + 250 = 10000.
  report.form = {.x = 500, .y = 500, .width = 7500, .height = 10000};
  return report;
}

}  // namespace

// The settings carry this function's address, and the engine calls it when a run is constructed.
const runtime::ReportDefinition& reportDefinition() {
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // across runs. This also keeps the bindings out of static initialisation, whose order between
  // source files is not fixed.
  static const runtime::ReportDefinition definition = build();
  return definition;
}

}  // namespace reports::bug_print
