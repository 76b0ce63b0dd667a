/*
 * Turns a window description into Qt widgets and hands what the user does to a coroutine as a
 * queue of events. open() builds the top widget, then the controls, and registers the window;
 * signals and filtered Qt events end in post(), which queues them and wakes the loop waiting in
 * accept(). accept() first carries out the default action of the event it delivered before, so a
 * requested close happens only when the handler comes back for the next event. Input is stored and
 * checked by validate(), or field by field in the pass that acceptAll() starts.
 */
#include "shell/runtime/window.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QStatusTipEvent>
#include <QVBoxLayout>
#include <QShortcut>
#include <QSpinBox>
#include <QComboBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>

#include "shell/runtime/list_control.h"
#include "shell/runtime/standard_actions.h"
#include "shell/runtime/window_widgets.h"

namespace runtime {

namespace {

// Holds the open windows in the order they were opened: open() appends and close() removes. The
// pointers are not owned.
std::vector<Window*>& windowList() {
  static std::vector<Window*> windows;
  return windows;
}

// Decides which controls a prompt's access letter may lead to; buildControls() passes over the
// other kinds when it looks for the prompt's partner.
bool takesFocus(ControlKind kind) {
  switch (kind) {
    case ControlKind::kEntry:
    case ControlKind::kMultiLineText:
    case ControlKind::kButton:
    case ControlKind::kDropList:
    case ControlKind::kSpin:
    case ControlKind::kSheet:
    case ControlKind::kList:
      return true;
    default:
      return false;
  }
}

// A second copy of a child window opens a title bar lower, not hidden exactly
// under the first.
QPoint freePlace(QMdiArea* area, QMdiSubWindow* placed, QPoint wanted) {
  // The height the subwindow adds around its content, title bar included. With a subwindow 230
  // high and content 200 high the step is 30, so a window wanted at (10, 10) where another already
  // stands goes to (40, 40).
  const int step = placed->height() - placed->widget()->height();
  // After a shift the whole list is gone through again, because the new place may be that of a
  // window already passed in this round.
  for (bool taken = true; taken;) {
    taken = false;
    for (QMdiSubWindow* other : area->subWindowList()) {
      if (other != placed && other->pos() == wanted) {
        wanted += QPoint(step, step);
        taken = true;
      }
    }
  }
  return wanted;
}

}  // namespace

QFont defaultWindowFont() {
  QFont font(QStringLiteral("Arial"));
  font.setPointSize(9);
  return font;
}

const std::vector<Window*>& Window::openWindows() { return windowList(); }

Window::Window(WindowDefinition definition) : definition_(std::move(definition)) {
  thread_ = currentThread();
  // A window made outside any runtime thread gets a thread object of its own, so open(), close()
  // and accept() can use thread_ without a null check.
  if (!thread_) thread_ = std::make_shared<Thread>(0, 0);
}

Window::~Window() {
  close();
}

// --- building -------------------------------------------------------------

void Window::buildTop() {
  // The font must be final before units_ is made from it, because the positions and sizes below
  // are converted to pixels through units_.
  font_ = defaultWindowFont();
  if (!definition_.font.family.isEmpty()) font_.setFamily(definition_.font.family);
  if (definition_.font.pointSize > 0) font_.setPointSize(definition_.font.pointSize);
  units_.emplace(font_);
  const QPoint position = units_->toPixels(QPoint(definition_.x, definition_.y));
  const QSize size = units_->toPixels(QSize(definition_.width, definition_.height));

  WindowKind kind = definition_.kind;
  // A child window needs the frame's MDI area; with no frame open it is shown as a dialog instead.
  if (kind == WindowKind::kMdiChild && !appFrame()) kind = WindowKind::kDialog;

  switch (kind) {
    case WindowKind::kFrame: {
      auto* frame = new FrameWidget;
      // Closing by the user only queues an event. The widget stays until finishEvent() or the
      // program calls close(), so a handler can still refuse.
      frame->onCloseRequest = [this] { post(event::kCloseWindow); };
      frame->setFont(font_);
      frame->move(position);
      frame->resize(size);
      frame_ = frame;
      top_ = frame;
      surface_ = frame->mdiArea();
      menuBar_ = frame->menuBar();
      statusBar_ = frame->statusBar();
      // From here on other windows find this frame through appFrame(), as MDI area, dialog parent
      // and fallback status bar.
      setAppFrame(frame);
      buildMenu(nullptr, definition_.menu);
      break;
    }
    case WindowKind::kMdiChild: {
      auto* sub = new MdiChildWidget;
      sub->onCloseRequest = [this] { post(event::kCloseWindow); };
      auto* content = new QWidget;
      content->setFont(font_);
      surface_ = buildSurface(content, size);
      sub->setWidget(content);
      appFrame()->mdiArea()->addSubWindow(sub);
      // The size has to be settled before freePlace() runs, which works out its step from the
      // subwindow's height.
      sub->adjustSize();
      sub->move(freePlace(appFrame()->mdiArea(), sub, position));
      top_ = sub;
      connect(appFrame()->mdiArea(), &QMdiArea::subWindowActivated, this, [this, sub](QMdiSubWindow* active) {
        // Activation while the window is still being opened is ignored, as open_ is not set yet.
        if (active == sub && open_) post(event::kGainFocus);
      });
      break;
    }
    case WindowKind::kDialog: {
      auto* dialog = new DialogWidget(dialogParent());
      dialog->onCloseRequest = [this] { post(event::kCloseWindow); };
      dialog->setFont(font_);
      surface_ = buildSurface(dialog, size);
      dialog->adjustSize();
      QWidget* parent = dialogParent();
      if (definition_.centered && parent) {
        // Half the dialog's size is taken from the parent's centre: a centre of (500, 400) and a
        // dialog of 200 by 100 give (400, 350). Without a parent, centring is dropped and the
        // defined position is used.
        dialog->move(parent->geometry().center() - QPoint(dialog->width() / 2, dialog->height() / 2));
      } else {
        // The defined position counts from the frame's top left corner, or from the screen origin
        // when there is no frame.
        dialog->move((parent ? parent->geometry().topLeft() : QPoint()) + position);
      }
      top_ = dialog;
      break;
    }
  }
  top_->setWindowTitle(definition_.title);
  if (!definition_.icon.isEmpty()) top_->setWindowIcon(QIcon(definition_.icon));
  top_->installEventFilter(this);
}

// The control surface, with a menu bar above it and a status bar below when
// the definition asks for them, inside `container`.
QWidget* Window::buildSurface(QWidget* container, QSize size) {
  auto* surface = new QWidget(container);
  // The defined size is that of the control area alone; the layout's fixed-size constraint lets
  // the container grow by the menu and status bars around it.
  surface->setFixedSize(size);
  auto* layout = new QVBoxLayout(container);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  if (!definition_.menu.empty()) {
    menuBar_ = new QMenuBar(container);
    layout->setMenuBar(menuBar_);
    buildMenu(nullptr, definition_.menu);
  }
  layout->addWidget(surface);
  if (definition_.statusBar) {
    statusBar_ = new QStatusBar(container);
    statusBar_->setSizeGripEnabled(false);
    layout->addWidget(statusBar_);
  }
  container_ = container;
  // Lets eventFilter() catch the status tips of this window's own menu.
  container->installEventFilter(this);
  return surface;
}

// Messages go to the window's own status bar, else to the frame's.
void Window::showStatus(const QString& text) {
  if (statusBar_) statusBar_->showMessage(text);
  else if (auto* frame = appFrame()) frame->statusBar()->showMessage(text);
}

// Calls buildMenuItem(), which calls back here for submenus, so menus may nest to any depth. A
// null `menu` stands for the menu bar itself.
void Window::buildMenu(QMenu* menu, const std::vector<MenuItemDefinition>& items) {
  if (!menuBar_) return;
  for (const auto& item : items) buildMenuItem(menu, item);
}

QAction* Window::buildMenuItem(QMenu* menu, const MenuItemDefinition& item) {
  if (item.separator) return menu ? menu->addSeparator() : nullptr;
  QAction* action = nullptr;
  if (!item.items.empty()) {
    QMenu* submenu = menu ? menu->addMenu(item.text) : menuBar_->addMenu(item.text);
    action = submenu->menuAction();
    buildMenu(submenu, item.items);
  } else {
    action = menu ? menu->addAction(item.text) : menuBar_->addAction(item.text);
    const int field = item.field;
    const StandardAction standard = item.action;
    connect(action, &QAction::triggered, this, [this, field, standard] {
      // A standard action runs at once and bypasses the event queue. An item with neither an
      // action nor a field number does nothing when chosen.
      if (standard != kNoStandardAction) runStandardAction(standard, *this);
      else if (field != 0) post(event::kAccepted, field);
    });
  }
  // An empty tip clears the status bar, so items without a message show none.
  action->setStatusTip(item.message);
  if (item.field != 0) menuItems_[item.field] = action;
  return action;
}

void Window::buildControls() {
  int highest = 0;
  for (const auto& definition : definition_.controls) highest = std::max(highest, definition.field);
  // Numbers for controls defined without one start above the highest explicit number: with 1, 2
  // and 7 in use the next is 8. Since `highest` starts at 0, the first is at least 1.
  nextField_ = highest + 1;

  int sheetField = 0;
  int tabIndex = -1;
  for (const auto& definition : definition_.controls) {
    if (definition.kind == ControlKind::kTab) {
      if (sheetField == 0) continue;
      // The page stays empty. Controls are children of the window's surface, not of the page, and
      // updateVisibility() shows those that belong to the current tab.
      tabIndex = sheets_[sheetField]->addTab(new QWidget, definition.text);
      // A tab has no Control object but still uses up a number, which shifts the numbers of the
      // unnumbered controls after it.
      if (definition.field == 0) ++nextField_;
      continue;
    }
    if (definition.kind == ControlKind::kEndSheet) {
      sheetField = 0;
      tabIndex = -1;
      continue;
    }
    addControl(definition);
    Control& control = *controls_.back();
    if (control.kind() == ControlKind::kSheet) {
      sheetField = control.field();
      tabIndex = -1;
      sheets_[sheetField] = static_cast<QTabWidget*>(control.widget());
    } else if (sheetField != 0) {
      // Controls listed after a tab belong to it until the next tab or the end of the sheet.
      control.sheetField = sheetField;
      control.tabIndex = tabIndex;
    }
  }

  // A prompt's access letter moves the focus to the control after it.
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    if (controls_[i]->kind() != ControlKind::kPrompt) continue;
    for (std::size_t j = i + 1; j < controls_.size(); ++j) {
      if (takesFocus(controls_[j]->kind())) {
        static_cast<QLabel*>(controls_[i]->widget())->setBuddy(controls_[j]->widget());
        break;
      }
    }
  }
  // Waits until all tabs exist, because visibility depends on the sheet's current index.
  for (auto& control : controls_) updateVisibility(*control);

  messageLabel_ = new QLabel(surface_);
  messageLabel_->setStyleSheet(QStringLiteral(
      "QLabel { color: #a00000; background: #fff4f4; border: 1px solid #d08080; padding: 1px 4px; }"));
  messageLabel_->hide();
}

void Window::addControl(const ControlDefinition& definition) {
  // The number is fixed before connectControl() runs, as the signal handlers capture it by value.
  const int field = definition.field != 0 ? definition.field : nextField_++;
  controls_.push_back(std::make_unique<Control>(definition, field, surface_, *units_, font_));
  connectControl(*controls_.back());
}

void Window::connectControl(Control& control) {
  QWidget* widget = control.widget();
  const int field = control.field();
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    // Buttons stay usable beside a refused field (Cancel must work); OK runs
    // the accept-all pass, which stops at that field again.
    connect(button, &QAbstractButton::clicked, this, [this, field] { post(event::kAccepted, field); });
    // A button's key works inside its own window only: two copies of a
    // browse in one frame must not make it ambiguous. A dialog presses its
    // default button on Enter by itself; a child window is told to.
    QList<QKeySequence> keys;
    if (!control.definition().key.isEmpty()) keys << control.definition().key;
    // In a dialog these two keys are left out, so Enter does not press the button through a
    // shortcut as well.
    if ((control.definition().flags & kDefaultButton) && !qobject_cast<QDialog*>(top_.data()))
      keys << QKeySequence(Qt::Key_Return) << QKeySequence(Qt::Key_Enter);
    for (const QKeySequence& key : keys) {
      auto* shortcut = new QShortcut(key, surface_);
      shortcut->setContext(Qt::WidgetWithChildrenShortcut);
      connect(shortcut, &QShortcut::activated, button, [button] {
        // A shortcut can fire although its button is hidden or disabled, as on another tab, so
        // both are checked here.
        if (button->isEnabled() && button->isVisible()) button->click();
      });
    }
    return;
  }
  if (auto* list = dynamic_cast<ListControl*>(widget)) {
    list->post = [this, field](int code) { post(code, field); };
    return;
  }
  if (auto* sheet = qobject_cast<QTabWidget*>(widget)) {
    connect(sheet, &QTabWidget::currentChanged, this, [this, field] { showTab(field); });
    return;
  }
  if (!control.takesInput()) return;
  widget->installEventFilter(this);
  // The handlers keep this raw pointer. It stays valid when controls_ grows, because the vector
  // holds the controls through unique_ptr.
  Control* target = &control;
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    connect(edit, &QLineEdit::returnPressed, this, [this, target] {
      // Enter counts as input even when the text was not changed; without the mark validate()
      // would return early and post no event.
      target->setModified();
      validate(*target);
    });
  } else if (auto* list = qobject_cast<QComboBox*>(widget)) {
    connect(list, &QComboBox::activated, this, [this, target] { validate(*target); });
  } else if (auto* spin = qobject_cast<QSpinBox*>(widget)) {
    connect(spin, &QSpinBox::editingFinished, this, [this, target] { validate(*target); });
  }
}

// --- opening and closing --------------------------------------------------

void Window::open() {
  // Opening an open window again changes nothing.
  if (open_) return;
  buildTop();
  buildControls();
  display();
  // Set only after building and the first display(), because post() drops events while it is
  // false. Signals raised by filling the controls therefore never reach the program.
  open_ = true;
  windowList().push_back(this);
  thread_->pushSurface(this, [this](bool enabled) { setInputEnabled(enabled); });
  top_->show();
  top_->activateWindow();
  if (auto* sub = qobject_cast<QMdiSubWindow*>(top_.data())) appFrame()->mdiArea()->setActiveSubWindow(sub);
  post(event::kOpenWindow);
}

void Window::close() {
  if (!open_) return;
  // Cleared first, so that signals raised while the controls are torn down are not queued, and
  // accept() returns false even with events left in the queue.
  open_ = false;
  auto& windows = windowList();
  windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
  thread_->removeSurface(this);
  // Only the window that owns the current frame may withdraw it.
  if (frame_ && appFrame() == frame_) setAppFrame(nullptr);
  controls_.clear();
  menuItems_.clear();
  sheets_.clear();
  refused_ = nullptr;
  container_ = nullptr;
  menuBar_ = nullptr;
  statusBar_ = nullptr;
  if (top_) {
    top_->removeEventFilter(this);
    top_->hide();
    // Deletion is deferred, since close() may be running inside a handler of this very widget.
    top_->deleteLater();
  }
  wakeLater();  // the loop waiting in accept() ends
  // A frame waiting to close learns here that one more window has gone.
  for (Window* window : windows)
    if (window->closeDownPending_) window->childClosed();
}

void Window::setInputEnabled(bool enabled) {
  // For the frame only the menu bar is switched, and its MDI area stays usable; other windows
  // switch the whole container, menu included.
  if (frame_) frame_->menuBar()->setEnabled(enabled);  // its child windows are other threads'
  else if (container_) container_->setEnabled(enabled);
}

// --- the event loop -------------------------------------------------------

void Window::post(int code, int field) {
  if (!open_) return;
  queue_.push_back({code, field});
  wakeLater();
}

// The coroutine is resumed from the Qt event loop, not inside the caller, which may be halfway
// through changing the window. Taking the handle out of waiting_ makes further wake-ups harmless:
// three posts in a row resume it once.
void Window::wakeLater() {
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (auto waiting = std::exchange(waiting_, {})) waiting.resume();
      },
      Qt::QueuedConnection);
}

QCoro::Task<bool> Window::accept() {
  // Runs before the next event is fetched, so it still sees the code of the previous one in
  // current_.
  finishEvent();
  // Looped because a wake-up need not bring an event, for instance when an accept-all pass ends in
  // a refusal or the window was closed.
  while (open_) {
    if (auto next = nextEvent()) {
      current_ = *next;
      cycled_ = false;
      resumeThread(thread_);
      co_return true;
    }
    co_await NextEventAwaiter{this};
  }
  resumeThread(thread_);
  co_return false;
}

// The default action of the event just handled, unless its handler cycled.
void Window::finishEvent() {
  if (cycled_) {
    // One refusal calls off closing the whole program: the frame stops waiting, and the windows
    // already closed stay closed.
    if (current_.code == event::kCloseDown)  // a window refused to close down
      for (Window* window : windowList()) window->closeDownPending_ = false;
    return;
  }
  // Marks the event as dealt with, so its default action cannot run a second time.
  cycled_ = true;
  if (current_.code != event::kCloseWindow && current_.code != event::kCloseDown) return;
  // A frame with other windows still open does not close yet. With two child windows open the list
  // holds three entries, so both are asked first; the frame closes when its own close event comes
  // round again with one entry left.
  if (frame_ && windowList().size() > 1) {
    frameCloseRequested();
    return;
  }
  close();
}

// The frame closes last: every other window is asked to close down first.
void Window::frameCloseRequested() {
  closeDownPending_ = true;
  for (Window* window : windowList())
    if (window != this) window->post(event::kCloseDown);
}

// Does nothing until the frame is the last open window, then repeats the close event that
// frameCloseRequested() had put off.
void Window::childClosed() {
  if (windowList().size() == 1 && windowList().front() == this) {
    closeDownPending_ = false;
    post(event::kCloseWindow);
  }
}

std::optional<Event> Window::nextEvent() {
  if (acceptingAll_) {
    // The pass goes ahead of queued events. When it stops at a refused field it gives no event,
    // and the queue is served as usual.
    if (auto step = passStep()) return step;
  }
  if (queue_.empty()) return std::nullopt;
  Event next = queue_.front();
  queue_.pop_front();
  return next;
}

// Only arms the pass; the fields are checked one at a time as accept() asks for events. Calling it
// again during a pass starts over at the first control.
void Window::acceptAll() {
  acceptingAll_ = true;
  passIndex_ = 0;
}

// Each call stores one field and reports it as accepted, so its handler runs before the next field
// is checked. Two good fields give accepted, accepted, then completed with field 0.
std::optional<Event> Window::passStep() {
  while (passIndex_ < controls_.size()) {
    Control& control = *controls_[passIndex_++];
    // Fields on a tab that is not in front are checked too; only those hidden by the program
    // itself are skipped.
    if (!control.takesInput() || !control.widget()->isEnabled() || control.hiddenByProgram) continue;
    Control::Outcome outcome = control.store();
    if (!outcome.ok) {
      acceptingAll_ = false;
      refuse(control, outcome.message);
      return std::nullopt;
    }
    clearRefusal(control);
    return Event{event::kAccepted, control.field()};
  }
  // Ended before the completed event is delivered, so property(kPropAcceptAll) is already false in
  // its handler.
  acceptingAll_ = false;
  return Event{event::kCompleted, 0};
}

bool Window::property(int property) const {
  return property == kPropAcceptAll && acceptingAll_;
}

// --- input checks ---------------------------------------------------------

bool Window::validate(Control& control) {
  // An untouched field passes without an event, but a refused one is checked again even if
  // unchanged, so leaving it a second time does not slip past.
  if (!control.modified() && refused_ != &control) return true;
  Control::Outcome outcome = control.store();
  if (!outcome.ok) {
    refuse(control, outcome.message);
    return false;
  }
  clearRefusal(control);
  post(event::kAccepted, control.field());
  return true;
}

void Window::refuse(Control& control, const std::string& message) {
  refused_ = &control;
  QWidget* widget = control.widget();
  // Also brings the field's tab to the front, so that the message does not point at a hidden
  // control.
  select(control.field());
  messageLabel_->setText(fromAnsi(message));
  messageLabel_->adjustSize();
  QPoint below = widget->geometry().bottomLeft() + QPoint(0, 2);
  // Moves the label left where it would stick out on the right: on a surface 400 wide, a label 150
  // wide under a field at 300 starts at 250. The inner maximum keeps a label wider than the
  // surface at 0.
  below.setX(std::min(below.x(), std::max(0, surface_->width() - messageLabel_->width())));
  // With no room below the field, the message goes above it.
  if (below.y() + messageLabel_->height() > surface_->height())
    below.setY(widget->geometry().top() - messageLabel_->height() - 2);
  messageLabel_->move(below);
  messageLabel_->show();
  messageLabel_->raise();
  showStatus(messageLabel_->text());
  QApplication::beep();
  // The focus may be on its way to another control; bring it back once it has
  // moved. Moving to another window (another thread's) is left alone.
  QPointer<QWidget> guarded(widget);
  // Both pointers are guarded because the window may be closed before the timer fires.
  QPointer<QWidget> window(top_);
  QTimer::singleShot(0, widget, [guarded, window] {
    if (!guarded || !window) return;
    QWidget* focus = QApplication::focusWidget();
    if (!focus || window->isAncestorOf(focus)) guarded->setFocus(Qt::OtherFocusReason);
  });
}

void Window::clearRefusal(Control& control) {
  // Another field passing its check must not remove the message of the one still refused.
  if (refused_ != &control) return;
  refused_ = nullptr;
  messageLabel_->hide();
  showStatus(QString());
}

QString Window::message() const {
  return messageLabel_ && messageLabel_->isVisible() ? messageLabel_->text() : QString();
}

bool Window::eventFilter(QObject* watched, QEvent* event) {
  // Consumed here, so the tip shows in this window's own status bar and does not travel on to the
  // frame's.
  if (watched == container_ && event->type() == QEvent::StatusTip && statusBar_) {
    statusBar_->showMessage(static_cast<QStatusTipEvent*>(event)->tip());
    return true;
  }
  // Child windows are left out because they report focus through the MDI area's activation signal
  // set up in buildTop().
  if (watched == top_ && event->type() == QEvent::WindowActivate && open_ && !qobject_cast<QMdiSubWindow*>(top_.data())) {
    post(event::kGainFocus);
    return false;
  }
  if (event->type() != QEvent::FocusIn && event->type() != QEvent::FocusOut) return false;
  auto it = std::find_if(controls_.begin(), controls_.end(),
                         [watched](const auto& c) { return c->widget() == watched; });
  if (it == controls_.end()) return false;
  Control& control = **it;
  const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
  if (event->type() == QEvent::FocusIn) {
    if (!control.definition().status.isEmpty()) showStatus(control.definition().status);
    post(event::kSelected, control.field());
  } else if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
    validate(control);
  }
  return false;
}

// --- controls -------------------------------------------------------------

Control* Window::control(int field) const {
  for (const auto& control : controls_)
    if (control->field() == field) return control.get();
  return nullptr;
}

QAction* Window::menuItem(int field) const {
  auto it = menuItems_.find(field);
  return it == menuItems_.end() ? nullptr : it->second;
}

// Field 0 stands for all controls. A refusal shown for a redisplayed control is cleared with it.
void Window::display(int field) {
  for (auto& control : controls_) {
    if (field != 0 && control->field() != field) continue;
    control->display();
    clearRefusal(*control);
  }
}

void Window::select(int field) {
  Control* target = control(field);
  if (!target) return;
  if (target->sheetField != 0) {
    auto it = sheets_.find(target->sheetField);
    // The tab has to change before the focus is set, since a hidden widget cannot take it.
    if (it != sheets_.end()) it->second->setCurrentIndex(target->tabIndex);
  }
  target->widget()->setFocus(Qt::OtherFocusReason);
}

void Window::enable(int field) {
  // Menu items are looked up before controls, so a menu item wins where both carry the same
  // number.
  if (QAction* item = menuItem(field)) item->setEnabled(true);
  else if (Control* c = control(field)) c->widget()->setEnabled(true);
}

void Window::disable(int field) {
  if (QAction* item = menuItem(field)) item->setEnabled(false);
  else if (Control* c = control(field)) c->widget()->setEnabled(false);
}

void Window::hide(int field) {
  if (Control* c = control(field)) {
    // Kept apart from the widget's own visibility, so that switching tabs does not bring back a
    // control the program has hidden.
    c->hiddenByProgram = true;
    updateVisibility(*c);
  }
}

void Window::show(int field) {
  if (Control* c = control(field)) {
    c->hiddenByProgram = false;
    updateVisibility(*c);
  }
}

void Window::showTab(int sheetField) {
  for (auto& control : controls_)
    if (control->sheetField == sheetField) updateVisibility(*control);
}

void Window::updateVisibility(Control& control) {
  bool visible = !control.hiddenByProgram;
  if (control.sheetField != 0) {
    auto it = sheets_.find(control.sheetField);
    visible = visible && it != sheets_.end() && it->second->currentIndex() == control.tabIndex;
  }
  control.widget()->setVisible(visible);
}

QString Window::text(int field) const {
  // Field 0 is the window itself; before it is opened the title comes from the definition.
  if (field == 0) return top_ ? top_->windowTitle() : definition_.title;
  if (QAction* item = menuItem(field)) return item->text();
  Control* c = control(field);
  return c ? c->text() : QString();
}

void Window::setText(int field, const QString& text) {
  if (field == 0) {
    // Kept in the definition as well, so a title set before open() is used when the window is
    // built.
    definition_.title = text;
    if (top_) top_->setWindowTitle(text);
  } else if (QAction* item = menuItem(field)) {
    item->setText(text);
  } else if (Control* c = control(field)) {
    c->setText(text);
  }
}

void Window::setPosition(int field, int x, int y) {
  // units_ is made in open(), so positions set earlier have no effect.
  if (!units_) return;
  if (field == 0) {
    if (top_) top_->move(units_->toPixels(QPoint(x, y)));
  } else if (Control* c = control(field)) {
    c->place({x, y}, *units_);
  }
}

void Window::setSize(int field, int width, int height) {
  if (!units_) return;
  if (field == 0) {
    if (top_) top_->resize(units_->toPixels(QSize(width, height)));
  } else if (Control* c = control(field)) {
    c->resize({width, height}, *units_);
  }
}

void Window::setFont(int field, const FontSpec& font) {
  if (Control* c = control(field)) c->setFont(font, font_);
}

void Window::setColors(int field, const QColor& color, const QColor& background) {
  if (Control* c = control(field)) c->setColors(color, background);
}

// Returns the new control's number, or 0 when the window is not open. A number given in the
// definition is replaced by the next free one.
int Window::createControl(ControlDefinition definition) {
  if (!open_) return 0;
  definition.field = nextField_++;
  addControl(definition);
  Control& control = *controls_.back();
  control.display();
  updateVisibility(control);
  // The new control would otherwise lie above the refusal message.
  messageLabel_->raise();
  return control.field();
}

QPoint Window::mousePosition() const {
  if (!surface_ || !units_) return {};
  return units_->toUnits(surface_->mapFromGlobal(QCursor::pos()));
}

int Window::focusedField() const {
  QWidget* focus = QApplication::focusWidget();
  // The focus may sit on a widget inside the control, which counts as the control. The result is 0
  // when the focus is in none of them.
  for (const auto& control : controls_)
    if (control->widget() == focus || control->widget()->isAncestorOf(focus)) return control->field();
  return 0;
}

}  // namespace runtime
