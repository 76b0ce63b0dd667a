// The program ZORB: start-up in its fixed order, then MAIN; when MAIN
// returns, the program ends. No data file is touched here: each is opened
// when a procedure first needs it.
#include <QApplication>
#include <QIcon>

#include "data/file_list.h"
#include "runtime/call_state.h"
#include "shell/main_frame.h"
#include "shell/procedures.h"
#include "runtime/help.h"
#include "runtime/runtime.h"

int main(int argc, char** argv) {
  // 1. The runtime and the platform.
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Zorbindex"));
  QApplication::setDesktopFileName(QStringLiteral("zorbindex"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/zorbindex/zorbindex.png")));
  runtime::initialiseRuntime();

  // 2. The modules' start-up steps.
  call::clearCallState();
  data::installFileLabels();
  registerWorkingProcedures();

  // 3. The help file, without showing help.
  runtime::setHelpFile("ZORB.HLP");

  // 4. MAIN, until the frame closes; 5. then the program ends.
  runtime::runProgram(MAIN);
  return application.exec();
}
