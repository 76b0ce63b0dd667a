#include "runtime/runtime.h"

#include <QApplication>
#include <QPalette>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>

#include "runtime/control.h"
#include "runtime/damaged_file_report.h"
#include "runtime/message_box.h"
#include "runtime/window.h"
#include "zdb/engine_messages.h"
#include "zdb/internal_error.h"

namespace runtime {

namespace {

// Run-time errors and engine messages come up over the window whose thread
// made them (the frame when it has gone meanwhile), as a thread of their own.
QCoro::Task<void> showReport(std::string title, std::string text, Icon icon, QPointer<QWidget> over) {
  co_await message(fromAnsi(text), fromAnsi(title), icon, kOk, 0, over.data());
}

void reportInBox(const std::string& title, const std::string& text, Icon icon) {
  QPointer<QWidget> over = raisingWindow();
  start([title, text, icon, over] { return showReport(title, text, icon, over); });
}

void reportRuntimeErrorInBox(const std::string& title, const std::string& text) { reportInBox(title, text, Icon::kHand); }

QCoro::Task<void> runAndQuit(Procedure first) {
  co_await first();
  QCoreApplication::exit(0);
}

// One look on every desktop: Fusion with a calm light palette and the
// window font for menus and boxes too.
void setLook() {
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QPalette palette = QApplication::style()->standardPalette();
  palette.setColor(QPalette::Window, QColor(0xf3, 0xf4, 0xf6));
  palette.setColor(QPalette::Button, QColor(0xf7, 0xf8, 0xfa));
  palette.setColor(QPalette::Highlight, QColor(0x2f, 0x6f, 0xb5));
  palette.setColor(QPalette::HighlightedText, Qt::white);
  palette.setColor(QPalette::Link, QColor(0x1f, 0x5f, 0xa8));
  QApplication::setPalette(palette);
  QApplication::setFont(defaultWindowFont());
}

}  // namespace

void initialiseRuntime() {
  setLook();
  // All are reported from inside code that goes on at once.
  zdb::setRuntimeErrorHandler(reportRuntimeErrorInBox);
  zdb::setDamagedFileHandler([](const std::string& title, const std::string& fault, const std::string& path) {
    if (firstReportOf(fault, path)) reportRuntimeErrorInBox(title, damagedFileMessage(fault, path));
  });
  zdb::setMessageBoxHandler([](const std::string& title, const std::string& text) {
    reportInBox(title, text, Icon::kInformation);
  });
}

void runProgram(Procedure first) {
  start([first] { return runAndQuit(first); });
}

}  // namespace runtime
