// The windows REPORTPREVIEW$PREVIEWWINDOW (the seven commands, the three page
// sets and the zoom picture) and REPORTPREVIEW$JUMPWINDOW, in dialog units.
#include "reports/report_preview.h"

namespace reports::preview {

namespace {

using runtime::ControlKind;

// Each control starts hidden, so a window built from this shows an empty surface until the page
// set or zoom picture that is wanted is revealed. The layouts overlap and are meant to be shown in
// turn: the single page spans 84 to 220 across, which cuts into both the left page (9 to 145) and
// the right page (155 to 291).
runtime::WindowDefinition buildPreview() {
  runtime::WindowDefinition window;
  window.label = "REPORTPREVIEW$PREVIEWWINDOW";
  window.title = QStringLiteral("Print Preview");
  window.width = 300;
  window.height = 180;
  window.centered = true;
  window.statusBar = true;
  window.statusZones = 4;
  // The field numbers tie an item to its command, so they have to stay in step with the constants
  // in the header. An ampersand marks the access letter and the final "!" a command on the bar
  // itself; menuItemText drops that "!" before the text is shown.
  window.menu = {
      {.text = QStringLiteral("&Cancel!"), .field = kCancel, .message = QStringLiteral("Cancel the printing of this report")},
      {.text = QStringLiteral("&Print!"), .field = kPrint, .message = QStringLiteral("Print this report")},
      {.text = QStringLiteral("&Zoom In!"), .field = kZoom, .message = QStringLiteral("Zoom in on a page of this report")},
      {.text = QStringLiteral("&Previous Page!"), .field = kPreviousPage,
       .message = QStringLiteral("View the previous page(s) of this report"), .key = QKeySequence(Qt::Key_PageUp)},
      {.text = QStringLiteral("&Next Page!"), .field = kNextPage,
       .message = QStringLiteral("View the next page(s) of this report"), .key = QKeySequence(Qt::Key_PageDown)},
      {.text = QStringLiteral("&Jump!"), .field = kJump, .message = QStringLiteral("Jump to a selected page of the report")},
      {.text = QStringLiteral("&Facing Pages!"), .field = kFacing, .message = QStringLiteral("View the report two pages at a time")},
  };
  // The box, picture and region of one page set share a single rectangle, so a set can only be
  // moved or resized by changing its three entries alike. The zoom picture alone covers the whole
  // 300 by 180 surface.
  window.controls = {
      {.kind = ControlKind::kBox, .field = kLeftBox, .x = 9, .y = 2, .width = 136, .height = 176, .flags = runtime::kHidden},
      {.kind = ControlKind::kPagePicture, .field = kLeftPicture, .x = 9, .y = 2, .width = 136, .height = 176, .flags = runtime::kHidden},
      {.kind = ControlKind::kRegion, .field = kLeftRegion, .x = 9, .y = 2, .width = 136, .height = 176, .flags = runtime::kHidden},
      {.kind = ControlKind::kBox, .field = kRightBox, .x = 155, .y = 2, .width = 136, .height = 176, .flags = runtime::kHidden},
      {.kind = ControlKind::kPagePicture, .field = kRightPicture, .x = 155, .y = 2, .width = 136, .height = 176, .flags = runtime::kHidden},
      {.kind = ControlKind::kRegion, .field = kRightRegion, .x = 155, .y = 2, .width = 136, .height = 176, .flags = runtime::kHidden},
      {.kind = ControlKind::kBox, .field = kSingleBox, .x = 84, .y = 2, .width = 136, .height = 176, .flags = runtime::kHidden},
      {.kind = ControlKind::kPagePicture, .field = kSinglePicture, .x = 84, .y = 2, .width = 136, .height = 176, .flags = runtime::kHidden},
      {.kind = ControlKind::kRegion, .field = kSingleRegion, .x = 84, .y = 2, .width = 136, .height = 176, .flags = runtime::kHidden},
      {.kind = ControlKind::kPagePicture, .field = kZoomPicture, .x = 0, .y = 0, .width = 300, .height = 180, .flags = runtime::kHidden},
  };
  return window;
}

}  // namespace

const runtime::WindowDefinition& previewWindowDefinition() {
  // Built on the first call and shared by later ones, so the reference stays valid until the
  // program ends.
  static const runtime::WindowDefinition definition = buildPreview();
  return definition;
}

// Returned by value, unlike the preview definition, because it carries the caller's own jumpPage
// pointer. The binding keeps only that address, so the variable must outlive any control built
// from the definition.
runtime::WindowDefinition jumpWindowDefinition(std::int32_t* jumpPage) {
  runtime::WindowDefinition window;
  window.label = "REPORTPREVIEW$JUMPWINDOW";
  window.title = QStringLiteral("Jump to a Report Page");
  window.font = {QStringLiteral("System"), 10};
  window.width = 150;
  window.height = 18;
  window.centered = true;
  // The row fits the width of 150: the spin box ends at 59, OK runs from 74 to 106 and Cancel from
  // 111 to 143. The range 1 to 100 takes no account of how many pages a report has.
  window.controls = {
      {.kind = ControlKind::kPrompt, .field = kJumpPrompt, .text = QStringLiteral("Page:"), .x = 4, .y = 4},
      {.kind = ControlKind::kSpin, .field = kJumpSpin, .picture = "@n5", .x = 27, .y = 4, .width = 32, .height = 10,
       .status = QStringLiteral("Select a page of the report"), .low = 1, .high = 100, .use = runtime::Binding::number(jumpPage)},
      {.kind = ControlKind::kButton, .field = kJumpOk, .text = QStringLiteral("OK"), .x = 74, .y = 4, .width = 32, .height = 10,
       .flags = runtime::kDefaultButton, .status = QStringLiteral("Jump to the selected page")},
      {.kind = ControlKind::kButton, .field = kJumpCancel, .text = QStringLiteral("Cancel"), .x = 111, .y = 4, .width = 32,
       .height = 10, .status = QStringLiteral("Cancel this selection")},
  };
  return window;
}

}  // namespace reports::preview
