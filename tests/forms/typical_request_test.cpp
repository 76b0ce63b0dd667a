// The typical request from start to end, in an empty directory: the frame's
// "&Search & Add Records" opens the names browse, which creates its files;
// Add opens the names form; the user types a contact and presses OK; the
// browse shows the new contact highlighted in last-name order, and the names
// file passes its table check. Change and Delete reach the same form.
#include <QAction>

#include "browse/browse_names.h"
#include "forms/update_names_window.h"
#include "shell/main_frame.h"
#include "shell/procedures.h"
#include "runtime/list_control.h"
#include "tests/forms/contacts.h"
#include "zdb/table_check.h"

namespace {

using namespace formtest;

constexpr char kFrameLabel[] = "MAIN$APPFRAME";
constexpr char kBrowseLabel[] = "BROWSE_NAMES$BROWSEWINDOW";
constexpr char kFormLabel[] = "UPDATE_NAMES$FORMWINDOW";

std::vector<std::string> lastNames(runtime::ListControl& list) {
  std::vector<std::string> names;
  for (std::size_t n = 1; n <= list.page()->rowCount(); ++n)
    names.push_back(trimmed(std::get<std::string>(list.page()->row(n)->cells.at(0))));
  return names;
}

std::string highlightedName(runtime::ListControl& list) {
  if (list.highlight() == 0) return {};
  return lastNames(list).at(static_cast<std::size_t>(list.highlight() - 1));
}

// Presses the browse's Add and fills the form as a user would.
void addThroughTheForm(runtime::Window& browse, const QString& lastName, const QString& telephone) {
  click(browse, browse_names::kNamesAdd);
  ASSERT_TRUE(pumpUntil([] { return openWindow(kFormLabel) != nullptr; }));
  runtime::Window* form = openWindow(kFormLabel);
  pump();
  typeInto(*form, forms::update_names::kLastName, lastName);
  typeInto(*form, 18, telephone);
  click(*form, forms::update_names::kOk);
  ASSERT_TRUE(pumpUntil([] { return openWindow(kFormLabel) == nullptr; }));
  pump();
}

// The program's frame with the names browse opened from its menu.
class FromTheMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    call::clearCallState();
    registerWorkingProcedures();
  }
  void TearDown() override {
    if (frame) frame->post(runtime::event::kCloseWindow);  // closes the browse first, then the frame
    EXPECT_TRUE(pumpUntil([] { return runtime::Window::openWindows().empty(); }));
    EXPECT_EQ(data::zorb.useCount, 0);
    unregisterProcedure("BROWSE_NAMES");
  }

  void openBrowse() {
    runtime::start(MAIN);
    ASSERT_TRUE(pumpUntil([] { return openWindow(kFrameLabel) != nullptr; }));
    frame = openWindow(kFrameLabel);
    QAction* searchAndAdd = frame->menuItem(-12);
    ASSERT_NE(searchAndAdd, nullptr);
    EXPECT_TRUE(searchAndAdd->text().contains("Add Records"));
    searchAndAdd->trigger();
    ASSERT_TRUE(pumpUntil([] { return openWindow(kBrowseLabel) != nullptr; }));
    pump();
    browse = openWindow(kBrowseLabel);
    names = runtime::listControl(*browse, browse_names::kNamesList);
    ASSERT_NE(names, nullptr);
  }

  DataDirectory directory;
  BoxWatcher boxes;
  runtime::Window* frame = nullptr;
  runtime::Window* browse = nullptr;
  runtime::ListControl* names = nullptr;
};

TEST_F(FromTheMenu, ContactAddedFromTheNamesBrowseIsFoundAndHighlighted) {
  openBrowse();
  for (const char* file : {"assoc.dat", "REL.DAT", "zorb.dat"}) EXPECT_TRUE(directory.holds(file)) << file;
  EXPECT_EQ(names->page()->rowCount(), 0u);

  addThroughTheForm(*browse, "Carter", "555-0100");
  EXPECT_EQ(lastNames(*names), std::vector<std::string>{"Carter"});
  EXPECT_EQ(highlightedName(*names), "Carter");

  addThroughTheForm(*browse, "Adams", "555-0199");  // sorts before the page's first row
  EXPECT_EQ(lastNames(*names), (std::vector<std::string>{"Adams", "Carter"}));
  EXPECT_EQ(highlightedName(*names), "Adams");
  EXPECT_EQ(CallRequest, 0);
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(zdb::checkZdbFile("zorb.dat"), std::vector<std::string>{});
}

TEST_F(FromTheMenu, ContactChangedAndDeletedFromTheNamesBrowse) {
  ASSERT_EQ(addContact({"Adams", "Ann", "", ""}), 0);
  ASSERT_EQ(addContact({"Carter", "Cy", "", ""}), 0);
  openBrowse();
  ASSERT_EQ(highlightedName(*names), "Adams");

  click(*browse, browse_names::kNamesChange);
  ASSERT_TRUE(pumpUntil([] { return openWindow(kFormLabel) != nullptr; }));
  runtime::Window* form = openWindow(kFormLabel);
  pump();
  EXPECT_EQ(form->text(4), "Ann");  // the highlighted contact, re-read
  typeInto(*form, forms::update_names::kComments, "new note");
  click(*form, forms::update_names::kOk);
  ASSERT_TRUE(pumpUntil([] { return openWindow(kFormLabel) == nullptr; }));
  pump();
  EXPECT_EQ(highlightedName(*names), "Adams");
  EXPECT_EQ(storedContact("Adams")->comments, "new note");

  click(*browse, browse_names::kNamesDelete);
  ASSERT_TRUE(answer(QStringLiteral("Confirm Delete"), QMessageBox::Ok));
  pump();
  EXPECT_EQ(lastNames(*names), std::vector<std::string>{"Carter"});
  EXPECT_EQ(boxes.captions(), QStringList({"Confirm Delete"}));

  frame->post(runtime::event::kCloseWindow);
  ASSERT_TRUE(pumpUntil([] { return runtime::Window::openWindows().empty(); }));
  frame = nullptr;
  EXPECT_FALSE(storedContact("Adams").has_value());
  EXPECT_EQ(storedContact("Carter")->firstName, "Cy");
  EXPECT_EQ(zdb::checkZdbFile("zorb.dat"), std::vector<std::string>{});
}

// Closing the program while a form holds unsaved typing asks the form's
// question first; Cancel keeps everything open, No lets the program end.
TEST_F(FromTheMenu, ClosingTheProgramAsksAnOpenFormFirst) {
  openBrowse();
  click(*browse, browse_names::kNamesAdd);
  ASSERT_TRUE(pumpUntil([] { return openWindow(kFormLabel) != nullptr; }));
  runtime::Window* form = openWindow(kFormLabel);
  pump();
  typeInto(*form, forms::update_names::kLastName, "Carter");

  frame->post(runtime::event::kCloseWindow);
  ASSERT_TRUE(answer(QStringLiteral("Update Cancelled"), QMessageBox::Cancel));
  pump();
  EXPECT_EQ(openWindow(kFormLabel), form);
  EXPECT_EQ(openWindow(kFrameLabel), frame);

  frame->post(runtime::event::kCloseWindow);
  ASSERT_TRUE(answer(QStringLiteral("Update Cancelled"), QMessageBox::No));
  ASSERT_TRUE(pumpUntil([] { return runtime::Window::openWindows().empty(); }));
  frame = nullptr;
  EXPECT_EQ(recordCount(data::zorb), 0);
}

}  // namespace
