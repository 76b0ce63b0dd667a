/*
 * Draws a page of rows under a heading line and turns the user's input into event codes passed to
 * the post callback. Scroll requests change nothing here: keys, wheel and bar only send a code,
 * and the receiver refills the page or calls setThumb. A click does move the highlight, before its
 * event is sent. Keys that become notifications wait in keys_ until takeKey collects them.
 * Painting, hit testing and resizing all share rowsArea, rowHeight and widths_, which holds one
 * width for each column of format_.
 */
#include "runtime/list_control.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionComplex>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>

#include "runtime/control.h"
#include "runtime/dialog_units.h"
#include "runtime/list_events.h"
#include "runtime/stored_text.h"
#include "runtime/window.h"

namespace runtime {

namespace {

// The thumb's position runs from 0 to this value, both ends included.
constexpr int kThumbRange = 100;
constexpr int kScrollBarWidth = 11;

// The thumb of the lists' scroll bars: small, and drawn in a colour that
// stands out from the groove, as the platform's style draws both alike.
class ThumbStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;

  // With a page step of 1 in a range of 100 the proportional thumb would be about a hundredth of
  // the groove, some 2 pixels of 200, so the minimum length decides its size.
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    if (metric == PM_ScrollBarSliderMin) return 10;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }

  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override {
    // The base style paints the whole bar first; the thumb painted after it covers the style's
    // own.
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    if (control != CC_ScrollBar) return;
    const QRect thumb = subControlRect(CC_ScrollBar, option, SC_ScrollBarSlider, widget).adjusted(1, 1, -1, -1);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush((option->state & State_Enabled) ? QColor(0x6f, 0x7f, 0x95) : QColor(0xb8, 0xc0, 0xca));
    painter->drawRoundedRect(thumb, 2, 2);
    painter->restore();
  }
};

// One for every list, on the program's style.
QStyle* thumbStyle() {
  // Built from the style's name, so the proxy gets an instance of its own: a proxy takes ownership
  // of a style object handed to it, and the application's must not be owned twice.
  // QWidget::setStyle takes no ownership, so one static object can serve every list.
  static ThumbStyle* style = new ThumbStyle(QApplication::style()->name());
  return style;
}

// Shifted digits of the US layout give back their digit, so that Shift+7
// has the code of the 7 key whatever character it typed.
int shiftedDigit(int qtKey) {
  // The index in the string is the digit: '&' stands at index 7 and gives '7'.
  static const char kShifted[] = ")!@#$%^&*(";
  for (int digit = 0; digit < 10; ++digit)
    if (qtKey == kShifted[digit]) return '0' + digit;
  return 0;
}

// Qt's codes for letters and digits equal the virtual-key numbers and pass unchanged. The shifted
// digits must be tried before the last line, which would return '&' as 0x26, the code of the Up
// key. Keys without a number here, such as Shift pressed alone, give 0.
int virtualKey(const QKeyEvent& event) {
  const int qtKey = event.key();
  if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)) return qtKey;
  if (int digit = shiftedDigit(qtKey)) return digit;
  switch (qtKey) {
    case Qt::Key_Backspace: return 0x08;
    case Qt::Key_Tab: return 0x09;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Escape: return 0x1B;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return 0x2E;
    default: break;
  }
  // Relies on Qt numbering the function keys without gaps: F5 gives 0x70 + 4 = 0x74.
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 0x70 + (qtKey - Qt::Key_F1);
  // Other characters: their own code, below the modifier bits.
  return qtKey < 0x100 ? qtKey : 0;
}

QString shown(const ListColumn& column, const PictureValue& value) {
  const std::string text = column.picture.format(value);
  return fromAnsi(column.picture.isText() ? trimmedText(text) : text);
}

}  // namespace

// Ctrl+Shift+A gives 0x41 + 0x100 + 0x200 = 0x341. An unknown key returns 0 before the modifiers
// are added, so that Shift pressed alone does not become 0x100.
int systemKeyCode(const QKeyEvent& event) {
  int code = virtualKey(event);
  if (code == 0) return 0;
  const Qt::KeyboardModifiers modifiers = event.modifiers();
  if (modifiers & Qt::ShiftModifier) code |= key::kShift;
  if (modifiers & Qt::ControlModifier) code |= key::kCtrl;
  if (modifiers & Qt::AltModifier) code |= key::kAlt;
  return code;
}

ListControl::ListControl(const QString& format, QWidget* parent)
    : QWidget(parent), format_(parseColumnFormat(toAnsi(format))), scrollBar_(new QScrollBar(Qt::Vertical, this)) {
  setFocusPolicy(Qt::StrongFocus);
  // Qt no longer clears the background, so paintEvent must fill the whole widget itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  scrollBar_->setRange(0, kThumbRange);
  // A click on the bar leaves the keyboard focus where it is, so the list keeps receiving keys.
  scrollBar_->setFocusPolicy(Qt::NoFocus);
  // A small thumb that stands out from its groove: it tells where the page
  // is (start, middle, end), not how much of the file it shows.
  scrollBar_->setPageStep(1);
  scrollBar_->setStyle(thumbStyle());
  connect(scrollBar_, &QScrollBar::actionTriggered, this, [this](int action) { scrollBarAction(action); });
  connect(scrollBar_, &QScrollBar::sliderReleased, this, [this] { send(event::kScrollDrag); });
  measureColumns();
  // Moves arrive without a pressed button too, which the cursor change over a draggable edge
  // needs.
  setMouseTracking(true);
}

// Refills widths_ with one entry per column, in the format's order; paintEvent and resizableEdgeAt
// index both lists with the same number. Widths the user dragged are replaced.
void ListControl::measureColumns() {
  const DialogUnits units(font());
  widths_.clear();
  for (const ListColumn& column : format_.columns) widths_.push_back(units.toPixelsX(column.width));
}

// Dialog units depend on the font, so the stored pixel widths go stale with it. Row and heading
// heights are computed at each call and need no refresh.
void ListControl::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) measureColumns();
  QWidget::changeEvent(event);
}

int ListControl::columnWidth(std::size_t column) const { return column < widths_.size() ? widths_[column] : 0; }

// Adds up the widths from the left: with the area starting at 1 and widths of 60 and 40, the edges
// lie at 61 and 101, and x from 58 to 64 hits column 0. Where two edges are that close together,
// the left one wins.
int ListControl::resizableEdgeAt(QPoint point) const {
  if (point.y() > headerHeight()) return -1;
  int edge = rowsArea().left();
  for (std::size_t c = 0; c < widths_.size(); ++c) {
    edge += widths_[c];
    if (format_.columns[c].resizable && std::abs(point.x() - edge) <= 3) return static_cast<int>(c);
  }
  return -1;
}

void ListControl::mouseMoveEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  // A press on an edge set resizing_. Qt keeps sending moves to the pressed widget, so the drag
  // goes on outside the heading until the release.
  if (resizing_ >= 0) {
    int left = rowsArea().left();
    for (int c = 0; c < resizing_; ++c) left += widths_[static_cast<std::size_t>(c)];
    // A column starting at 61 with the mouse at 150 becomes 89 wide. The minimum of 8 keeps a
    // column from vanishing or turning negative when the mouse passes its left edge.
    widths_[static_cast<std::size_t>(resizing_)] = std::max(8, point.x() - left);
    update();
    return;
  }
  setCursor(resizableEdgeAt(point) >= 0 ? Qt::SplitHCursor : Qt::ArrowCursor);
}

void ListControl::mouseReleaseEvent(QMouseEvent*) { resizing_ = -1; }

// The list keeps only the pointer, so the page must live as long as it is bound. The old page's
// callback is cleared first, or its changes would still repaint this list. A page has a single
// onChange, so it can serve one list at a time.
void ListControl::bind(PageBuffer* page) {
  if (page_) page_->onChange = nullptr;
  page_ = page;
  if (page_) {
    page_->onChange = [this] { update(); };
    fitPage();
  }
  update();
}

// A row is one line of the layout: eight y units, the font's height.
int ListControl::rowHeight() const { return DialogUnits(font()).toPixelsY(8); }
// The heading is a line too, its border inside it.
int ListControl::headerHeight() const { return rowHeight(); }

// Leaves a one-pixel frame and the scroll bar free: in a list 200 wide with a bar of 11, rows
// cover x 1 to 187 and the bar starts at 188.
QRect ListControl::rowsArea() const {
  return QRect(1, headerHeight(), width() - 2 - scrollBar_->width(), height() - 1 - headerHeight());
}

// Counts whole rows only: 85 pixels at 16 a row give 5. The minimum of 1 holds even when the list
// is lower than its heading.
int ListControl::visibleRows() const { return std::max(1, rowsArea().height() / rowHeight()); }

// Clamped at each call because the page's row count changes independently. With highlight_ at 5
// and 3 rows this returns 3, and 5 again once the page has 5 rows.
int ListControl::highlight() const {
  if (!page_ || page_->empty()) return 0;
  return std::clamp(highlight_, 1, static_cast<int>(page_->rowCount()));
}

void ListControl::setHighlight(int row) {
  highlight_ = std::max(1, row);
  update();
}

// Reads the bar and not thumb_: after a drag the bar holds the place where the user let go, while
// thumb_ still holds the last value set through setThumb.
int ListControl::thumb() const { return scrollBar_->value(); }

// thumb_ is what scrollBarAction puts the bar back to, so both must change together. Setting the
// value triggers no action and so sends no request.
void ListControl::setThumb(int position) {
  thumb_ = std::clamp(position, 0, kThumbRange);
  scrollBar_->setValue(thumb_);
}

QSize ListControl::sizeHint() const { return {200, headerHeight() + 5 * rowHeight()}; }

void ListControl::send(int code) {
  if (post) post(code);
}

// The key is queued before its event is sent, so that the handler finds it there.
void ListControl::notify(int keyCode, const QString& character) {
  keys_.push_back({keyCode, character});
  send(event::kListKey);
}

// An empty queue gives code 0, which systemKeyCode returns for keys without a code.
ListControl::KeyNotification ListControl::takeKey() {
  if (keys_.empty()) return {};
  KeyNotification key = keys_.front();
  keys_.pop_front();
  return key;
}

// The bar shows what the procedure set, not where the user clicked: each
// action becomes a request, and the procedure sets the thumb after it.
void ListControl::scrollBarAction(int action) {
  int code = 0;
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: code = event::kScrollUp; break;
    case QAbstractSlider::SliderSingleStepAdd: code = event::kScrollDown; break;
    case QAbstractSlider::SliderPageStepSub: code = event::kPageUp; break;
    case QAbstractSlider::SliderPageStepAdd: code = event::kPageDown; break;
    case QAbstractSlider::SliderToMinimum: code = event::kScrollTop; break;
    case QAbstractSlider::SliderToMaximum: code = event::kScrollBottom; break;
    default: return;  // a drag: reported when the thumb is let go
  }
  // Qt signals the action after moving the slider but before the value follows, so putting the
  // slider back here cancels the move.
  scrollBar_->setSliderPosition(thumb_);
  send(code);
}

void ListControl::fitPage() {
  if (page_) page_->truncate(static_cast<std::size_t>(visibleRows()));
}

void ListControl::resizeEvent(QResizeEvent*) {
  // Slim, so that the last column keeps its text beside it.
  const int barWidth = std::min(scrollBar_->sizeHint().width(), kScrollBarWidth);
  scrollBar_->setGeometry(width() - 1 - barWidth, 1, barWidth, height() - 2);
  fitPage();
}

bool ListControl::event(QEvent* event) {
  // Registered keys reach the list before the window's button keys.
  if (event->type() == QEvent::ShortcutOverride) {
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    // Accepting the override makes Qt deliver the key as an ordinary press to keyPressEvent
    // instead of firing a shortcut.
    if (isRegistered(systemKeyCode(*keyEvent))) {
      event->accept();
      return true;
    }
  }
  return QWidget::event(event);
}

// A registered key skips the switch and always becomes a notification. Otherwise the scroll keys
// send their request whatever the modifiers, Tab and Escape go to the base class, and plain Enter
// is ignored so that it travels on to the parent. Ctrl+Enter leaves the switch and is notified as
// 0x20D, like the remaining keys with a code.
void ListControl::keyPressEvent(QKeyEvent* event) {
  const int code = systemKeyCode(*event);
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  if (!isRegistered(code)) {
    switch (event->key()) {
      case Qt::Key_Up: send(event::kScrollUp); return;
      case Qt::Key_Down: send(event::kScrollDown); return;
      case Qt::Key_PageUp: send(event::kPageUp); return;
      case Qt::Key_PageDown: send(event::kPageDown); return;
      case Qt::Key_Home: send(event::kScrollTop); return;
      case Qt::Key_End: send(event::kScrollBottom); return;
      case Qt::Key_Tab:
      case Qt::Key_Backtab:
      case Qt::Key_Escape:
        QWidget::keyPressEvent(event);
        return;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        if (!ctrl) {  // the window's default button
          event->ignore();
          return;
        }
        break;
      default:
        break;
    }
  }
  if (code == 0) {
    QWidget::keyPressEvent(event);
    return;
  }
  notify(code, event->text());
}

// With the area's top at 16 and rows of 16, y 35 gives 19 / 16 + 1 = 2. The result can exceed the
// page's row count, so the caller must check it.
int ListControl::rowAt(QPoint point) const {
  const QRect area = rowsArea();
  if (!area.contains(point)) return 0;
  return (point.y() - area.top()) / rowHeight() + 1;
}

void ListControl::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  if (event->button() == Qt::RightButton) {
    if (isRegistered(key::kRightButton)) notify(key::kRightButton, {});
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  // An edge is tested before the rows, so starting a resize does not change the selection.
  resizing_ = resizableEdgeAt(event->position().toPoint());
  if (resizing_ >= 0 || !page_) return;
  const int row = rowAt(event->position().toPoint());
  if (row < 1 || row > static_cast<int>(page_->rowCount())) return;
  // The highlight moves before the event goes out, so that its handler reads the new row.
  setHighlight(row);
  send(event::kNewSelection);
}

void ListControl::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Qt sends a double-click in place of the second press, so the press is handled here; its
  // selection event precedes the notification.
  mousePressEvent(event);
  if (isRegistered(key::kDoubleClick)) notify(key::kDoubleClick, {});
}

void ListControl::wheelEvent(QWheelEvent* event) {
  // A usual wheel reports 120 for each notch: 240 sends two kScrollUp, -120 one kScrollDown.
  const int steps = event->angleDelta().y() / 120;
  for (int i = 0; i < std::abs(steps); ++i) send(steps > 0 ? event::kScrollUp : event::kScrollDown);
  event->accept();
}

void ListControl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPalette& colors = palette();
  painter.fillRect(rect(), colors.base());
  painter.setPen(colors.mid().color());
  painter.drawRect(rect().adjusted(0, 0, -1, -1));

  const QRect area = rowsArea();
  const int lineHeight = rowHeight();
  const int shownRows = page_ ? std::min<int>(page_->rowCount(), visibleRows()) : 0;
  const int highlighted = highlight();

  painter.fillRect(QRect(area.left(), 1, area.width(), headerHeight() - 1), colors.button());
  if (highlighted > 0) {
    // Row 3 with the area's top at 16 and rows of 16 starts at 16 + 2 * 16 = 48. The bar is
    // painted before the cells so that their text lies on top.
    const QRect bar(area.left(), area.top() + (highlighted - 1) * lineHeight, area.width(), lineHeight);
    painter.fillRect(bar, isEnabled() ? colors.highlight() : colors.mid());
  }
  int x = area.left();
  for (std::size_t c = 0; c < format_.columns.size(); ++c) {
    const ListColumn& column = format_.columns[c];
    const int columnWidth = widths_[c];
    const int flags = Qt::AlignVCenter |
                      (column.alignment == 'R' ? Qt::AlignRight : column.alignment == 'C' ? Qt::AlignHCenter : Qt::AlignLeft);
    painter.setPen(colors.buttonText().color());
    painter.drawText(QRect(x + 1, 1, columnWidth - 2, headerHeight() - 1), flags, fromAnsi(column.heading));
    for (int r = 1; r <= shownRows; ++r) {
      const ListRow* row = page_->row(static_cast<std::size_t>(r));
      // A missing row, or one with fewer cells than the format has columns, leaves the place
      // blank.
      if (!row || c >= row->cells.size()) continue;
      painter.setPen(r == highlighted ? colors.highlightedText().color() : colors.text().color());
      // A column of n times 4 units holds n average letters: one pixel aside.
      const QRect cell(x + 1, area.top() + (r - 1) * lineHeight, columnWidth - 2, lineHeight);
      painter.drawText(cell, flags, shown(column, row->cells[c]));
    }
    x += columnWidth;
    if (column.separatorLine) {
      painter.setPen(colors.mid().color());
      // x is already at the next column, so the line takes the last pixel of this one and runs
      // from the heading to the bottom of the rows.
      painter.drawLine(x - 1, 1, x - 1, area.bottom());
    }
  }
}

// Null both when the window has no such control and when its widget is of another kind.
ListControl* listControl(const Window& window, int field) {
  Control* control = window.control(field);
  return control ? dynamic_cast<ListControl*>(control->widget()) : nullptr;
}

}  // namespace runtime
