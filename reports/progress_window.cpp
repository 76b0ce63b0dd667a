/*
 * Describes the progress window that the report engine opens and then updates through the control
 * numbers of the header.
 */
#include "reports/progress_window.h"

namespace reports::progress {

runtime::WindowDefinition windowDefinition(std::string label) {
  using runtime::ControlKind;
  runtime::WindowDefinition window;
  window.label = std::move(label);
  window.title = QStringLiteral("Progress...");
  window.width = 142;
  window.height = 59;
  window.centered = true;
  // The bar has the track's rectangle and follows it in the table. Its full width of 100 lets the
  // engine use whole percents as the width: 42.7% gives 427 / 10 = 42 units. The other boxes have
  // no number because the engine does not address them.
  window.controls = {
      {.kind = ControlKind::kText, .field = kUpperText, .x = 0, .y = 3, .width = 141, .height = 10},
      {.kind = ControlKind::kBox, .x = 15, .y = 15, .width = 111, .height = 12, .color = Qt::black, .background = Qt::white},
      {.kind = ControlKind::kBox, .x = 21, .y = 18, .width = 100, .height = kBarHeight, .color = Qt::black,
       .background = QColor(192, 192, 192)},
      // The bar has no border of its own: it is drawn in its fill colour.
      {.kind = ControlKind::kBox, .field = kBar, .x = 21, .y = 18, .width = 100, .height = kBarHeight, .color = Qt::red,
       .background = Qt::red},
      {.kind = ControlKind::kText, .field = kPercentText, .text = QStringLiteral("0.0% Completed"), .x = 0, .y = 30,
       .width = 141, .height = 10},
      {.kind = ControlKind::kButton, .field = kCancel, .text = QStringLiteral("Cancel"), .x = 45, .y = 42, .width = 50,
       .height = 15},
  };
  return window;
}

}  // namespace reports::progress
