// Windows: building the widgets, menus and controls from the definition.
#include "runtime/window.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QShortcut>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "runtime/access_keys.h"
#include "runtime/click_region.h"
#include "runtime/list_control.h"
#include "runtime/standard_actions.h"
#include "runtime/window_widgets.h"

namespace runtime {

namespace {

// A hidden or disabled button gives up its key, so that the key reaches the
// other controls (Enter on an entry beside a hidden Select button).
class ShortcutFollowsButton : public QObject {
 public:
  // The filter is a child of the shortcut and is freed with it. The first follow() is needed
  // because a button already hidden or disabled sends no event to say so.
  ShortcutFollowsButton(QShortcut* shortcut, QAbstractButton* button) : QObject(shortcut), shortcut_(shortcut) {
    button->installEventFilter(this);
    follow(button);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    // The ToParent events come when the button itself is shown or hidden, even while its window is
    // not on screen, so the key is right before the window first shows.
    if (type == QEvent::EnabledChange || type == QEvent::ShowToParent || type == QEvent::HideToParent) {
      follow(static_cast<QAbstractButton*>(watched));
    }
    return false;
  }

 private:
  // Tests isHidden(), not isVisible(): before the window is shown no button is visible, yet its
  // key must already be enabled.
  void follow(const QAbstractButton* button) { shortcut_->setEnabled(button->isEnabled() && !button->isHidden()); }

  QShortcut* shortcut_;
};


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
  // The step is the height of the child window outside its content: 330 with 300 of content gives
  // 30, so a window wanted at (20, 20) where one already stands moves to (50, 50).
  const int step = placed->height() - placed->widget()->height();
  // Each move calls for another pass, since a window checked earlier may stand at the new place;
  // the loop ends after a pass without a clash.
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

// --- building -------------------------------------------------------------

void Window::buildTop() {
  font_ = defaultWindowFont();
  if (!definition_.font.family.isEmpty()) font_.setFamily(definition_.font.family);
  if (definition_.font.pointSize > 0) font_.setPointSize(definition_.font.pointSize);
  // Must follow the font settings above: the units are made from the finished font, and the
  // position and size below are converted with them.
  units_.emplace(font_);
  const QPoint position = units_->toPixels(QPoint(definition_.x, definition_.y));
  const QSize size = units_->toPixels(QSize(definition_.width, definition_.height));

  WindowKind kind = definition_.kind;
  // A child window needs a frame to live in; without one it opens as a dialog. The definition
  // itself keeps its kind.
  if (kind == WindowKind::kMdiChild && !appFrame()) kind = WindowKind::kDialog;

  switch (kind) {
    case WindowKind::kFrame: {
      auto* frame = new FrameWidget;
      frame->onCloseRequest = [this] { post(event::kCloseWindow); };
      frame->setFont(font_);
      frame->move(position);
      frame->resize(size);
      frame_ = frame;
      top_ = frame;
      // A frame has no container_: its surface is the MDI area, and setInputEnabled() switches its
      // menu bar alone, leaving the child windows usable.
      surface_ = frame->mdiArea();
      menuBar_ = frame->menuBar();
      statusBar_ = frame->statusBar();
      // From here on appFrame() finds this frame, so that later child windows open inside it;
      // close() takes it back if it is still the current one.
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
      // Sizing comes before placing, because freePlace() takes its step from the window's height.
      sub->adjustSize();
      sub->move(freePlace(appFrame()->mdiArea(), sub, position));
      top_ = sub;
      // The area sends this signal for whichever child becomes active, so each window has to pick
      // out its own.
      connect(appFrame()->mdiArea(), &QMdiArea::subWindowActivated, this, [this, sub](QMdiSubWindow* active) {
        if (active == sub) activated();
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
        // With the parent's centre at (500, 400), a dialog of 300 by 200 goes to (350, 300). The
        // size must be settled by adjustSize() before this.
        dialog->move(parent->geometry().center() - QPoint(dialog->width() / 2, dialog->height() / 2));
      } else {
        // The defined position counts from the parent's top left corner, or from the screen's
        // origin when there is no parent.
        dialog->move((parent ? parent->geometry().topLeft() : QPoint()) + position);
      }
      top_ = dialog;
      break;
    }
  }
  top_->setWindowTitle(definition_.title);
  if (!definition_.icon.isEmpty()) top_->setWindowIcon(QIcon(definition_.icon));
  // A dialog is also its own container, which buildSurface() has already given this filter. Qt
  // keeps a filter once per object, so its events are not seen twice.
  top_->installEventFilter(this);
}

// The control surface, with a menu bar above it and a status bar below when
// the definition asks for them, inside `container`.
QWidget* Window::buildSurface(QWidget* container, QSize size) {
  auto* surface = new QWidget(container);
  // The defined size is that of the control surface alone. The layout's fixed-size constraint
  // makes the container grow by the menu bar and status bar around it.
  surface->setFixedSize(size);
  auto* layout = new QVBoxLayout(container);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  if (!definition_.menu.empty()) {
    // menuBar_ must be set before buildMenu(), which does nothing without it.
    menuBar_ = new QMenuBar(container);
    layout->setMenuBar(menuBar_);
    buildMenu(nullptr, definition_.menu);
  }
  layout->addWidget(surface);
  if (definition_.statusBar) {
    statusBar_ = new QStatusBar(container);
    statusBar_->setSizeGripEnabled(false);
    layout->addWidget(statusBar_);
    buildStatusZones();
  }
  container_ = container;
  container->installEventFilter(this);
  return surface;
}

// Messages go to the window's own status bar, else to the frame's.
void Window::showStatus(const QString& text) {
  if (statusBar_) statusBar_->showMessage(text);
  else if (auto* frame = appFrame()) frame->statusBar()->showMessage(text);
}

// A null menu stands for the menu bar itself. Submenus come back here from buildMenuItem() with
// their own menu, so nesting can go to any depth.
void Window::buildMenu(QMenu* menu, const std::vector<MenuItemDefinition>& items) {
  if (!menuBar_) return;
  for (const auto& item : items) buildMenuItem(menu, item);
}

QAction* Window::buildMenuItem(QMenu* menu, const MenuItemDefinition& item) {
  // A separator directly on the menu bar is left out. No action is registered for a separator, and
  // the result can be null.
  if (item.separator) return menu ? menu->addSeparator() : nullptr;
  QAction* action = nullptr;
  if (!item.items.empty()) {
    const QString shown = accessKeyText(item.text);
    QMenu* submenu = menu ? menu->addMenu(shown) : menuBar_->addMenu(shown);
    action = submenu->menuAction();
    buildMenu(submenu, item.items);
  } else {
    const QString shown = menuItemText(item.text);
    action = menu ? menu->addAction(shown) : menuBar_->addAction(shown);
    if (!item.key.isEmpty()) {
      action->setShortcut(item.key);
      action->setShortcutContext(Qt::WindowShortcut);  // this window's, not another copy's
    }
    // Copied because the action's handler runs long after the reference to the item has gone.
    const int field = item.field;
    const StandardAction standard = item.action;
    connect(action, &QAction::triggered, this, [this, field, standard] {
      // A standard action takes the place of the event: the procedure is not told of the choice,
      // even when the item has a field. An item with neither does nothing.
      if (standard != kNoStandardAction) runStandardAction(standard, *this);
      else if (field != 0) post(event::kAccepted, field);
    });
  }
  action->setData(item.text);  // the text as defined
  // An empty tip clears the status bar, so items without a message show none.
  action->setStatusTip(item.message);
  // Items with field 0 cannot be found by number later; submenus with a field are entered as well.
  if (item.field != 0) menuItems_[item.field] = action;
  return action;
}

void Window::buildControls() {
  int highest = 0;
  // The highest number is found before any control is made, so that automatic numbers cannot clash
  // with given ones: fields 3, 0 and 7 make the unnumbered control 8.
  for (const auto& definition : definition_.controls) highest = std::max(highest, definition.field);
  nextField_ = highest + 1;

  // The list is flat: a sheet opens a group, each tab starts a page in it, and the end mark closes
  // it. Sheets do not nest; a second sheet before the end mark becomes the current one.
  int sheetField = 0;
  int tabIndex = -1;
  for (const auto& definition : definition_.controls) {
    if (definition.kind == ControlKind::kTab) {
      if (sheetField == 0) continue;
      // The page is an empty widget, as the controls are built on surface_ and just note their
      // sheet and tab. The first tab added makes Qt emit currentChanged, so showTab() already runs
      // while controls are still being built.
      tabIndex = sheets_[sheetField]->addTab(new QWidget, accessKeyText(definition.text));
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
      // Set after addControl(), so visibility can be settled only once the loop is done. A control
      // between the sheet and its first tab gets tab -1.
      control.sheetField = sheetField;
      control.tabIndex = tabIndex;
    }
  }

  // A prompt's access letter moves the focus to the control after it.
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    if (controls_[i]->kind() != ControlKind::kPrompt) continue;
    for (std::size_t j = i + 1; j < controls_.size(); ++j) {
      // Kinds that take no focus are stepped over, further prompts included, so two prompts in a
      // row lead to the same control. A prompt with none after it gets no buddy.
      if (takesFocus(controls_[j]->kind())) {
        static_cast<QLabel*>(controls_[i]->widget())->setBuddy(controls_[j]->widget());
        break;
      }
    }
  }
  for (auto& control : controls_) updateVisibility(*control);

  // Made after the controls, so that it lies above the surface's earlier children when a refused
  // input shows it.
  messageLabel_ = new QLabel(surface_);
  messageLabel_->setStyleSheet(QStringLiteral(
      "QLabel { color: #a00000; background: #fff4f4; border: 1px solid #d08080; padding: 1px 4px; }"));
  messageLabel_->hide();
}

void Window::addControl(const ControlDefinition& definition) {
  const int field = definition.field != 0 ? definition.field : nextField_++;
  // Controls are held by pointer so that their addresses stay the same when the vector grows; the
  // handlers made in connectControl() keep such addresses.
  controls_.push_back(std::make_unique<Control>(definition, field, surface_, *units_, font_));
  connectControl(*controls_.back());
}

// The first matching kind decides. Buttons, lists, sheets, click regions and unbound drop lists
// get their own handlers and return early; what is left edits a value and goes through validate(),
// or is a read-only entry. Needs top_, surface_ and units_ from buildTop().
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
    // Return and the keypad's Enter are separate keys in Qt, so a default button outside a dialog
    // needs a shortcut for each.
    if ((control.definition().flags & kDefaultButton) && !qobject_cast<QDialog*>(top_.data()))
      keys << QKeySequence(Qt::Key_Return) << QKeySequence(Qt::Key_Enter);
    for (const QKeySequence& key : keys) {
      auto* shortcut = new QShortcut(key, surface_);
      shortcut->setContext(Qt::WidgetWithChildrenShortcut);
      connect(shortcut, &QShortcut::activated, button, [button] {
        // isVisible() also covers a button whose parent is hidden, which the shortcut's own state
        // does not follow.
        if (button->isEnabled() && button->isVisible()) button->click();
      });
      // Not a leak: the object belongs to the shortcut.
      new ShortcutFollowsButton(shortcut, button);
    }
    return;
  }
  if (auto* list = dynamic_cast<ListControl*>(widget)) {
    // The list chooses the event code itself; this adds the field number it cannot know.
    list->post = [this, field](int code) { post(code, field); };
    return;
  }
  if (auto* sheet = qobject_cast<QTabWidget*>(widget)) {
    connect(sheet, &QTabWidget::currentChanged, this, [this, field] { showTab(field); });
    return;
  }
  if (auto* region = dynamic_cast<ClickRegion*>(widget)) {
    region->onClick = [this, field, region](QPoint at) {
      // The click comes in the region's own pixels. For a region at (40, 30) on the surface, a
      // click at (5, 5) becomes (45, 35) before it is turned into dialog units.
      const QPoint units = units_->toUnits(region->mapTo(surface_, at));
      post(Event{.code = event::kAccepted, .field = field, .mouse = MousePoint{units.x(), units.y()}});
    };
    return;
  }
  auto* comboBox = qobject_cast<QComboBox*>(widget);
  if (comboBox && !control.definition().use.isBound()) {
    // A drop list that edits no variable reports the choice; the procedure reads it with choice().
    connect(comboBox, &QComboBox::activated, this, [this, field] { post(event::kAccepted, field); });
    return;
  }
  // A read-only entry takes no input but still reports that it was selected.
  const bool selectedOnly = control.kind() == ControlKind::kEntry && (control.definition().flags & kReadOnly);
  // Controls that neither take input nor report selection need no handlers and end here.
  if (!control.takesInput() && !selectedOnly) return;
  widget->installEventFilter(this);
  Control* target = &control;
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    connect(edit, &QLineEdit::returnPressed, this, [this, target] {
      // Enter marks the entry as modified even when its text was left as it was, and this must
      // come before validate().
      target->setModified();
      validate(*target);
    });
  } else if (auto* list = qobject_cast<QComboBox*>(widget)) {
    // Qt sends activated for a choice by the user, not when the program sets the entry, so filling
    // the control from its variable does not validate it.
    connect(list, &QComboBox::activated, this, [this, target] { validate(*target); });
  } else if (auto* spin = qobject_cast<QSpinBox*>(widget)) {
    // Qt sends editingFinished on Enter or when the focus leaves, so the steps in between are not
    // validated one by one.
    connect(spin, &QSpinBox::editingFinished, this, [this, target] { validate(*target); });
  }
}

}  // namespace runtime
