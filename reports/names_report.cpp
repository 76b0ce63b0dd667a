// The report NAMES$REPORT: the heading on every page, then one detail band
// per contact, in thousandths of an inch.
#include "data/field_binding.h"
#include "data/zorb.h"
#include "reports/names.h"

namespace reports::names {

namespace {

using runtime::ReportItemKind;

// Only the two heading lines name a font; the items of the detail band leave it at the
// definition's default.
runtime::ReportDefinition build() {
  const runtime::FontSpec arial24{QStringLiteral("Arial"), 24};
  const runtime::FontSpec arial18{QStringLiteral("Arial"), 18};
  runtime::ReportDefinition report;
  report.label = "NAMES$REPORT";
  // The body runs from 2000, the header's lower edge, to 2000 + 7000 = 9000, where the footer
  // begins, so these three rectangles must change together.
  report.body = QRect(1000, 2000, 6000, 7000);
  // The second heading starts at 625, exactly where the first one ends (104 + 521).
  report.header = {.x = 1000, .y = 1000, .width = 6000, .height = 1000, .items = {
      {.kind = ReportItemKind::kText, .text = QStringLiteral("Zorbindex"), .x = 1250, .y = 104, .width = 3542, .height = 521,
       .font = arial24},
      {.kind = ReportItemKind::kText, .text = QStringLiteral("Report By Last Name"), .x = 1563, .y = 625, .font = arial18},
  }};
  // No height is set here, unlike in the bug report, so the band keeps the definition's default;
  // the lowest items start at 833. The telephone, fax and relationship values share that last
  // line, and only the first has a caption. A memo bound here would also need printsMemos in
  // settings(), because the scan otherwise leaves memos unread.
  report.detail = {.items = {
      {.kind = ReportItemKind::kText, .text = QStringLiteral("Name:"), .x = 104, .y = 0},
      {.kind = ReportItemKind::kValue, .picture = "S15", .x = 729, .y = 0, .use = data::bound(data::ZOR_LAST_NAME)},
      {.kind = ReportItemKind::kValue, .picture = "s10", .x = 2083, .y = 0, .use = data::bound(data::ZOR_FIRST_NAME)},
      {.kind = ReportItemKind::kText, .text = QStringLiteral("Address"), .x = 104, .y = 208},
      {.kind = ReportItemKind::kValue, .picture = "S20", .x = 729, .y = 208, .use = data::bound(data::ZOR_ADDRESS)},
      {.kind = ReportItemKind::kText, .text = QStringLiteral("City"), .x = 2500, .y = 208},
      {.kind = ReportItemKind::kValue, .picture = "S20", .x = 2813, .y = 208, .use = data::bound(data::ZOR_CITY)},
      {.kind = ReportItemKind::kText, .text = QStringLiteral("State"), .x = 104, .y = 417},
      {.kind = ReportItemKind::kValue, .picture = "S2", .x = 833, .y = 417, .use = data::bound(data::ZOR_STATE)},
      {.kind = ReportItemKind::kText, .text = QStringLiteral("ZIP"), .x = 1250, .y = 417},
      {.kind = ReportItemKind::kValue, .picture = "s10", .x = 1667, .y = 417, .use = data::bound(data::ZOR_ZIP)},
      {.kind = ReportItemKind::kText, .text = QStringLiteral("Telephone"), .x = 104, .y = 833, .width = 729, .height = 208},
      {.kind = ReportItemKind::kValue, .picture = "s15", .x = 938, .y = 833, .use = data::bound(data::ZOR_TELEPHONE)},
      {.kind = ReportItemKind::kValue, .picture = "s15", .x = 2500, .y = 833, .use = data::bound(data::ZOR_FAX)},
      {.kind = ReportItemKind::kValue, .picture = "S20", .x = 4167, .y = 833, .use = data::bound(data::ZOR_RELATIONSHIP)},
  }};
  report.footer = {.x = 1000, .y = 9000, .width = 6000, .height = 1000};
  // The form spans header, body and footer: 1000 + 7000 + 1000 = 9000.
  report.form = {.x = 1000, .y = 1000, .width = 6000, .height = 9000};
  return report;
}

}  // namespace

const runtime::ReportDefinition& reportDefinition() {
  // Built once, on the first call; later runs get a reference to the same definition, which must
  // therefore not depend on the run.
  static const runtime::ReportDefinition definition = build();
  return definition;
}

}  // namespace reports::names
