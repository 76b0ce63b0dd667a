// Windows: the controls' properties (display, focus, state, text, place,
// size, font, colours) and controls made at run time.
#include "runtime/window.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QSpinBox>
#include <QTabWidget>

#include "runtime/access_keys.h"
#include "runtime/drag_drop.h"

namespace runtime {

// --- controls -------------------------------------------------------------

Control* Window::control(int field) const {
  // Fields are looked up in the order the controls were added, so the first match wins. The
  // pointer stays owned by controls_, and an unknown field gives null, which the methods below
  // take as a reason to do nothing.
  for (const auto& control : controls_)
    if (control->field() == field) return control.get();
  return nullptr;
}

// Callers that accept either a menu item or a control ask here first, so on an equal number the
// menu item is the one changed.
QAction* Window::menuItem(int field) const {
  auto it = menuItems_.find(field);
  return it == menuItems_.end() ? nullptr : it->second;
}

// Field 0 redisplays all controls. clearRefusal acts only on the control whose input was refused,
// so displaying a different field leaves the refusal message up.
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
  // The control's tab must come to the front before the focus moves, because updateVisibility
  // hides controls on the other tabs and a hidden widget cannot take the focus.
  if (target->sheetField != 0) {
    auto it = sheets_.find(target->sheetField);
    if (it != sheets_.end()) it->second->setCurrentIndex(target->tabIndex);
  }
  target->widget()->setFocus(Qt::OtherFocusReason);
}

void Window::enable(int field) {
  if (QAction* item = menuItem(field)) item->setEnabled(true);
  else if (Control* c = control(field)) c->widget()->setEnabled(true);
}

void Window::disable(int field) {
  if (QAction* item = menuItem(field)) item->setEnabled(false);
  else if (Control* c = control(field)) c->widget()->setEnabled(false);
}

void Window::hide(int field) {
  if (Control* c = control(field)) {
    // The wish to hide is kept apart from the widget's visibility, so switching tabs does not
    // bring the control back. The accept-all pass skips controls with this flag, but not those
    // merely on another tab.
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

// Visits controls on both the old and the new tab, so one call hides the former and shows the
// latter.
void Window::showTab(int sheetField) {
  for (auto& control : controls_)
    if (control->sheetField == sheetField) updateVisibility(*control);
}

// A control on a sheet shows only if the program has not hidden it and its tab is current: with
// tab 1 in front, tabIndex 1 shows and tabIndex 0 does not. If the sheet is not in sheets_, the
// control stays hidden.
void Window::updateVisibility(Control& control) {
  bool visible = !control.hiddenByProgram;
  if (control.sheetField != 0) {
    auto it = sheets_.find(control.sheetField);
    visible = visible && it != sheets_.end() && it->second->currentIndex() == control.tabIndex;
  }
  control.widget()->setVisible(visible);
}

QString Window::text(int field) const {
  if (field == 0) return top_ ? top_->windowTitle() : definition_.title;
  // The item's data holds the text as the program gave it; its visible text has been through
  // menuItemText. setText must therefore write both.
  if (QAction* item = menuItem(field)) return item->data().toString();
  Control* c = control(field);
  return c ? c->text() : QString();
}

void Window::setText(int field, const QString& text) {
  if (field == 0) {
    // The title is stored as well, so text(0) can answer while there is no top-level widget.
    definition_.title = text;
    if (top_) top_->setWindowTitle(text);
  } else if (QAction* item = menuItem(field)) {
    item->setData(text);
    item->setText(menuItemText(text));
  } else if (Control* c = control(field)) {
    c->setText(text);
  }
}

void Window::setPosition(int field, int x, int y) {
  // Positions come in dialog units, so without units_ there is no way to reach pixels and the call
  // does nothing.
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

void Window::setRange(int field, int low, int high) {
  if (Control* c = control(field))
    if (auto* spin = qobject_cast<QSpinBox*>(c->widget())) spin->setRange(low, high);
}

void Window::setFont(int field, const FontSpec& font) {
  if (Control* c = control(field)) c->setFont(font, font_);
}

void Window::setColors(int field, const QColor& color, const QColor& background) {
  if (Control* c = control(field)) c->setColors(color, background);
}

int Window::createControl(ControlDefinition definition) {
  if (!open_) return 0;
  // A field number set by the caller is overwritten; the one to use afterwards is the return
  // value, with 0 meaning the window was not open.
  definition.field = nextField_++;
  addControl(definition);
  // Relies on addControl appending the new control at the end of controls_.
  Control& control = *controls_.back();
  control.display();
  updateVisibility(control);
  // A newly made widget lies above its older siblings, so the refusal message is lifted over it
  // again.
  messageLabel_->raise();
  return control.field();
}

namespace {

QComboBox* dropList(const Window& window, int field) {
  Control* c = window.control(field);
  return c ? qobject_cast<QComboBox*>(c->widget()) : nullptr;
}

}  // namespace

void Window::setChoices(int field, const QStringList& entries) {
  QComboBox* list = dropList(*this, field);
  if (!list) return;
  list->clear();
  list->addItems(entries);
}

// Entries count from 1. Qt's index of -1 for no selection becomes 0, the same answer as for a
// field that is no drop list.
int Window::choice(int field) const {
  QComboBox* list = dropList(*this, field);
  return list ? list->currentIndex() + 1 : 0;
}

void Window::setChoice(int field, int entry) {
  QComboBox* list = dropList(*this, field);
  // An entry outside 1 to count() leaves the present choice alone.
  if (list && entry >= 1 && entry <= list->count()) list->setCurrentIndex(entry - 1);
}

void Window::dropDown(int field) {
  QComboBox* list = dropList(*this, field);
  if (list && list->isVisible()) list->showPopup();
}

bool Window::addDropSignature(int field, const std::string& signature) {
  Control* c = control(field);
  if (!c) return false;
  // One DropTarget serves the control; later calls only add signatures to it. Its callback holds a
  // QPointer, so a drop after the window is gone posts nothing.
  if (!c->dropTarget) {
    QPointer<Window> window(this);
    c->dropTarget = new DropTarget(c->widget(), [window, field](const DragPayload& payload) {
      if (window)
        window->post(Event{.code = event::kDrop, .field = field, .dropText = payload.text, .dropSignature = payload.signature});
    });
  }
  return c->dropTarget->addSignature(signature);
}

QPoint Window::mousePosition() const {
  // A position recorded with the current event wins over the live pointer, which may have moved
  // since.
  if (current_.mouse) return {current_.mouse->x, current_.mouse->y};
  if (!surface_ || !units_) return {};
  return units_->toUnits(surface_->mapFromGlobal(QCursor::pos()));
}

int Window::focusedField() const {
  QWidget* focus = QApplication::focusWidget();
  // The focus may sit on a child inside a control's widget, so ancestors count as well.
  for (const auto& control : controls_)
    if (control->widget() == focus || control->widget()->isAncestorOf(focus)) return control->field();
  return 0;
}

}  // namespace runtime
