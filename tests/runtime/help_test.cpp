// The help viewer: it finds the help file in the working directory, lists
// the file's sections as its contents and searches them.
#include "runtime/help_viewer.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "runtime/help.h"

namespace {

using namespace runtime;

// Loads a help file into a HelpViewer and checks the contents list and the search results built
// from it. setHelpFile gives the name that locateHelpFile then looks for, so it has to be called
// first. That name outlasts a test, as does the working directory, so tests that change either
// must leave them fit for the next.
TEST(Help, FindsTheFileInTheWorkingDirectoryAndSearchesItsSections) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile file(dir.filePath("ZORB.HLP"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("<html><body><h2 id=\"contents\">Contents</h2><p>Start here.</p>"
             "<h2 id=\"names\">Names Browse</h2><p>Find a contact by last name.</p>"
             "<h2 id=\"forms\">Update Forms</h2><p>Change a contact or an appointment.</p></body></html>");
  file.close();

  const QString previous = QDir::currentPath();
  QDir::setCurrent(dir.path());
  setHelpFile("ZORB.HLP");
  const QString found = locateHelpFile();
  // Restored before the checks, so a failed one cannot leave the process in a directory that is
  // deleted when the test ends.
  QDir::setCurrent(previous);
  EXPECT_EQ(found, QFileInfo(dir.filePath("ZORB.HLP")).absoluteFilePath());

  HelpViewer viewer;
  viewer.load(found);
  ASSERT_EQ(viewer.contentsList()->count(), 3);
  EXPECT_EQ(viewer.contentsList()->item(1)->text(), QStringLiteral("Names Browse"));
  EXPECT_EQ(viewer.search("contact"), (QStringList{"Names Browse", "Update Forms"}));
  // Both words must occur, in either case: Names Browse has "contact" but no "appointment", so
  // only Update Forms is left.
  EXPECT_EQ(viewer.search("CONTACT appointment"), (QStringList{"Update Forms"}));
  EXPECT_TRUE(viewer.search("calendar").isEmpty());
}

TEST(Help, MissingFileIsFoundNowhere) {
  setHelpFile("NO_SUCH_HELP.HLP");
  EXPECT_TRUE(locateHelpFile().isEmpty());
  // Puts the usual name back for tests that run later in the same process.
  setHelpFile("ZORB.HLP");
}

TEST(Help, ShippedHelpFileDescribesEveryWindow) {
  HelpViewer viewer;
  viewer.load(QStringLiteral(ZORB_HELP_SOURCE));
  EXPECT_GE(viewer.contentsList()->count(), 10);
  const char* const windows[] = {"Find & Add New Records", "Add or Change Record", "Set Appointment",
                                 "Print Preview", "Bug reports", "Print Setup"};
  for (const char* window : windows) EXPECT_FALSE(viewer.search(window).isEmpty()) << window;
  EXPECT_TRUE(viewer.search("calendar").contains("Set Appointment and the calendar"));
}

}  // namespace
