// The list control: a list bound to a page buffer and shown through the
// system's column formats ("62L|M~Last Name~@S15@..."). It never holds more
// rows than it can show: its visible-row count follows its size, and a
// shrinking list drops the rows that no longer fit.
//
// The list does not page by itself. Every scroll request of the user (arrow
// keys, Page Up/Down, Ctrl+Home/End, the scroll bar's arrows and page areas,
// the wheel, letting go of the thumb) becomes an event in the window's queue
// with the list's field number, and the procedure reacts. A click on a row
// moves the highlight and posts a new selection. Every other key typed while
// the list has focus becomes a key notification; the mouse's double-click and
// right button do so only when registered, and registered keys win over the
// window's button keys while the list has focus.
//
// The thumb is a three-state indicator set by the procedure: 0 at the start
// of the order, 50 in the middle, 100 at the end.
#pragma once

#include <QWidget>
#include <deque>
#include <functional>
#include <set>
#include <vector>

#include "runtime/column_format.h"
#include "runtime/page_buffer.h"

class QScrollBar;

namespace runtime {

class Window;

class ListControl : public QWidget {
 public:
  ListControl(const QString& format, QWidget* parent);

  // Binds the list to its data source (null: none).
  void bind(PageBuffer* page);
  PageBuffer* page() const { return page_; }
  const ColumnFormat& format() const { return format_; }

  int visibleRows() const;
  // Row number from 1; 0 when the page is empty.
  int highlight() const;
  void setHighlight(int row);

  int thumb() const;
  void setThumb(int position);

  void registerKey(int keyCode) { registered_.insert(keyCode); }
  bool isRegistered(int keyCode) const { return registered_.count(keyCode) != 0; }

  // Keys typed ahead wait in order, one for each key-notification event:
  // handling that event takes the oldest.
  struct KeyNotification {
    int code = 0;
    QString character;
  };
  KeyNotification takeKey();

  // Where the list's events go: the window posts them to its queue.
  std::function<void(int code)> post;

  // Column widths in pixels; an "M" column's right edge in the heading line
  // can be dragged.
  int columnWidth(std::size_t column) const;

  QSize sizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  int rowHeight() const;
  int headerHeight() const;
  QRect rowsArea() const;
  int rowAt(QPoint point) const;
  void notify(int keyCode, const QString& character);
  void send(int code);
  void fitPage();
  void scrollBarAction(int action);
  // The widths from the format's dialog units, in the list's font.
  void measureColumns();
  // The resizable column whose right edge in the heading is at `point`, or -1.
  int resizableEdgeAt(QPoint point) const;

  ColumnFormat format_;
  PageBuffer* page_ = nullptr;
  QScrollBar* scrollBar_;
  int highlight_ = 0;
  int thumb_ = 0;
  std::set<int> registered_;
  std::deque<KeyNotification> keys_;
  std::vector<int> widths_;  // pixels, from the format's dialog units
  int resizing_ = -1;        // the column whose edge is being dragged
};

// The list control of `field` in an open window, or null.
ListControl* listControl(const Window& window, int field);

// The system's key code of a key event (see list_events.h).
int systemKeyCode(const QKeyEvent& event);

}  // namespace runtime
