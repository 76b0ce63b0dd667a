// A window of a procedure, built from its definition, with its event queue.
//
// The procedure runs its loop with `while (co_await window.accept()) { ... }`:
// accept() first carries out the default action of the event just handled
// (closing on a close event) unless the handler cycled, then waits for the
// next event. It returns false once the window has closed.
//
// Fields: a control's number from its definition, negative numbers for menu
// items, 0 for the window itself.
#pragma once

#include <QObject>
#include <QPointer>
#include <coroutine>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "runtime/control.h"
#include "runtime/dialog_units.h"
#include "runtime/events.h"
#include "runtime/thread.h"
#include "runtime/window_definition.h"

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QStatusBar;
class QTabWidget;
class QTimer;

namespace runtime {

class FrameWidget;

class Window : public QObject {
 public:
  explicit Window(WindowDefinition definition);
  ~Window() override;

  void open();
  void close();
  bool isOpen() const { return open_; }

  QCoro::Task<bool> accept();
  Event event() const { return current_; }
  int eventCode() const { return current_.code; }
  int field() const { return current_.field; }
  // Ends the handling of the current event and cancels its default action.
  void cycle() { cycled_ = true; }
  void post(int code, int field = 0);
  void post(Event event);

  // Starts the pass that accepts every control in turn: each gives an
  // accepted event; the pass ends with a completed event, or at the first
  // control whose text does not parse (the focus stays there).
  void acceptAll();
  bool acceptingAll() const { return acceptingAll_; }
  bool property(int property) const;

  void display(int field = 0);   // 0: every control
  void select(int field);        // focus
  void enable(int field);
  void disable(int field);
  void hide(int field);
  void show(int field);
  QString text(int field) const;
  void setText(int field, const QString& text);
  void setPosition(int field, int x, int y);  // dialog units
  void setSize(int field, int width, int height);
  void setFont(int field, const FontSpec& font);
  void setColors(int field, const QColor& color, const QColor& background = {});

  // The spin box's range.
  void setRange(int field, int low, int high);
  // Posts a timer event every `milliseconds` while none is waiting; 0 stops.
  void setTimer(int milliseconds);
  // Status-bar zones, from 1; zone 1 is where messages show.
  void setStatusText(int zone, const QString& text);
  QString statusText(int zone) const;
  // The message a menu item or control shows in zone 1 while highlighted.
  void setStatusMessage(int field, const QString& message);
  QString statusMessage(int field) const;

  // A control made while the window is open; returns its field number.
  int createControl(ControlDefinition definition);

  // Drop lists: their entries, and the chosen entry counted from 1 (0: none).
  void setChoices(int field, const QStringList& entries);
  int choice(int field) const;
  void setChoice(int field, int entry);
  void dropDown(int field);  // opens the list of a shown drop list

  // Makes the control take drops of `signature` (in its first empty slot of
  // 16): a drop posts a drop event to it. False when the slots are full.
  bool addDropSignature(int field, const std::string& signature);
  // What the drop being handled carried.
  const std::string& dropText() const { return current_.dropText; }
  const std::string& dropSignature() const { return current_.dropSignature; }

  // Dialog units, within the window: where the mouse was when it caused the
  // event being handled, else where it is now.
  QPoint mousePosition() const;
  int focusedField() const;
  // The message of the last refused input, empty once the input is good.
  QString message() const;

  const WindowDefinition& definition() const { return definition_; }
  std::shared_ptr<Thread> thread() const { return thread_; }
  QWidget* topWidget() const { return top_; }
  QWidget* surface() const { return surface_; }
  QStatusBar* statusBar() const { return statusBar_; }
  Control* control(int field) const;
  QAction* menuItem(int field) const;

  // Windows open now, oldest first.
  static const std::vector<Window*>& openWindows();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildTop();
  QWidget* buildSurface(QWidget* container, QSize size);
  void showStatus(const QString& text);
  void buildStatusZones();
  void buildMenu(QMenu* menu, const std::vector<MenuItemDefinition>& items);
  QAction* buildMenuItem(QMenu* menu, const MenuItemDefinition& item);
  void buildControls();
  void addControl(const ControlDefinition& definition);
  void connectControl(Control& control);
  void setInputEnabled(bool enabled);
  static void activateAgain(QWidget* top);
  void finishEvent();
  std::optional<Event> nextEvent();
  std::optional<Event> passStep();
  bool validate(Control& control);
  void refuse(Control& control, const std::string& message);
  void clearRefusal(Control& control);
  void showTab(int sheetField);
  void updateVisibility(Control& control);
  void frameCloseRequested();
  void activated();
  void childClosed();
  // Resumes the loop waiting in accept(), from the event loop: never inside
  // the code that posted.
  void wakeLater();
  struct NextEventAwaiter {
    Window* window;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) noexcept { window->waiting_ = waiting; }
    void await_resume() const noexcept {}
  };

  WindowDefinition definition_;
  std::shared_ptr<Thread> thread_;
  QFont font_;
  std::optional<DialogUnits> units_;
  QPointer<QWidget> top_;
  QWidget* surface_ = nullptr;
  FrameWidget* frame_ = nullptr;
  QWidget* container_ = nullptr;  // holds the bars around the surface
  QMenuBar* menuBar_ = nullptr;
  QStatusBar* statusBar_ = nullptr;
  std::vector<QLabel*> statusZones_;  // zones 2 and on
  QTimer* timer_ = nullptr;
  std::vector<std::unique_ptr<Control>> controls_;
  std::map<int, QAction*> menuItems_;
  std::map<int, QTabWidget*> sheets_;
  QLabel* messageLabel_ = nullptr;
  Control* refused_ = nullptr;
  QPointer<QWidget> focusBeforeDisabled_;

  bool open_ = false;
  // The first activation comes with the opening: it is no regained focus.
  bool activatedOnce_ = false;
  std::deque<Event> queue_;
  Event current_;
  bool cycled_ = true;  // nothing to finish before the first event
  bool acceptingAll_ = false;
  std::size_t passIndex_ = 0;
  bool closeDownPending_ = false;
  int nextField_ = 1;
  std::coroutine_handle<> waiting_;
};

// The window font when a definition names none.
QFont defaultWindowFont();

}  // namespace runtime
