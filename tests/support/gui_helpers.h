// Helpers for GUI tests: letting the event loop run until something holds,
// and finding and answering the real message boxes the program shows.
#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QPushButton>
#include <functional>

namespace testing_gui {

// Runs the event loop until `done` holds; false if it never does (a hang
// guard, not a speed check).
inline bool pumpUntil(const std::function<bool()>& done) {
  QDeadlineTimer deadline(10000);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return true;
}

inline void pump() {
  for (int i = 0; i < 5; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The visible message box showing `text`, or null.
inline QMessageBox* findMessageBox(const QString& text) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    if (box && box->isVisible() && box->text() == text) return box;
  }
  return nullptr;
}

inline void press(QMessageBox* box, QMessageBox::StandardButton button) {
  box->button(button)->click();
}

}  // namespace testing_gui
