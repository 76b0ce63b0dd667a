/*
 * Keeps one help file name and one help viewer for the whole program. showHelp creates the viewer
 * when none is open and loads the file locateHelpFile finds; while it stays open, further calls
 * only switch the page and bring it forward. A name set meanwhile is therefore not loaded until
 * the viewer has been closed and opened again.
 */
#include "runtime/help.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include "runtime/help_viewer.h"
#include "runtime/window_widgets.h"

namespace runtime {

namespace {
std::string theHelpFile;
// Closing deletes the viewer, and QPointer then turns null, so showHelp knows to build a new one.
QPointer<HelpViewer> theViewer;
}  // namespace

void setHelpFile(const std::string& name) { theHelpFile = name; }
std::string helpFile() { return theHelpFile; }

QString locateHelpFile() {
  if (theHelpFile.empty()) return {};
  const QString name = QString::fromStdString(theHelpFile);
  const QString programDir = QCoreApplication::applicationDirPath();
  const QStringList places = {
      QDir::currentPath(),
      programDir + QStringLiteral("/../share/zorbindex"),
      programDir,
  };
  // The first match wins, so a file in the working directory hides an installed one.
  for (const QString& place : places) {
    QFileInfo candidate(QDir(place), name);
    if (candidate.isFile()) return candidate.absoluteFilePath();
  }
  return {};
}

void showHelp(HelpPage page) {
  if (!theViewer) {
    theViewer = new HelpViewer(dialogParent());
    theViewer->setAttribute(Qt::WA_DeleteOnClose);
    theViewer->load(locateHelpFile());
  }
  switch (page) {
    case HelpPage::kContents: theViewer->showContents(); break;
    case HelpPage::kSearch: theViewer->showSearch(); break;
    case HelpPage::kHowToUseHelp: theViewer->showHowToUseHelp(); break;
  }
  theViewer->show();
  theViewer->raise();
  theViewer->activateWindow();
}

}  // namespace runtime
