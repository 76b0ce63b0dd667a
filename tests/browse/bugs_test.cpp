// The bug-report browse on the sample's files: its three columns in
// last-name order, the single-character locate, a right click that does
// nothing, the record buttons following their form, and two copies in the
// main frame, each refreshing when it regains the focus.
#include "browse/bugs.h"

#include "data/bug_report.h"
#include "menu_copies.h"

namespace {

using namespace browse_testing;
using namespace bugs;

// Drives the browse through its widgets and compares what the list shows with the same table read
// directly in key order. A test fills the sample before the browse starts. Three tests then call
// open(), which sets the fixture's window and list pointers; the fourth starts its windows from
// the menu and leaves both null. The form behind the record buttons is a slot in
// calledProcedures(), which tests fill with a TestForm that records how it was called.
const std::string kLabel = "BUGS$BROWSEWINDOW";
constexpr std::uint32_t kContacts = 200;  // 3 bug reports

class BugsTest : public MenuBrowseTest {
 protected:
  void open() {
    window = startBrowse(BUGS, kLabel);
    ASSERT_NE(window, nullptr);
    reports = list(window, kList);
  }

  runtime::Window* window = nullptr;
  runtime::ListControl* reports = nullptr;
};

TEST_F(BugsTest, ListsTheReportsByLastNameAndLocatesByOneCharacter) {
  fillSample(kContacts);
  std::vector<std::vector<std::string>> stored(3);
  forEachInKeyOrder(data::BUG_KEY_LAST_NAME, [&] {
    stored[0].push_back(trimmed(data::BUG_LAST_NAME.get()));
    stored[1].push_back(trimmed(data::BUG_AUTHORAZATION_NO.get()));
    stored[2].push_back(trimmed(data::BUG_BUG.get()));
  });
  ASSERT_EQ(stored[0].size(), 3u);
  const std::string last = stored[0].back();
  // The expected row is the first at or after the last name's initial, which need not be the last
  // record itself.
  const std::string located = firstAtOrAfter(data::BUG_KEY_LAST_NAME, data::BUG_LAST_NAME, last.substr(0, 1));
  open();
  for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(column(reports, c), stored[c]) << c;
  EXPECT_EQ(reports->highlight(), 1);
  EXPECT_FALSE(window->control(kSelect)->widget()->isVisible());

  // Typed in lower case, so the locate must ignore case to land on the stored name. The cast to
  // unsigned char is needed because tolower is undefined for negative values.
  type(reports, static_cast<char>(std::tolower(static_cast<unsigned char>(last[0]))));
  EXPECT_EQ(highlighted(reports), located);
}

TEST_F(BugsTest, ARightClickDoesNothing) {
  fillSample(kContacts);
  TestForm form;
  // Installed although no call is expected: without it, a count of zero calls would prove nothing.
  runtime::calledProcedures().BUGS_UPDATE = formFor(data::bug_report, form);
  open();
  // Moves the highlight off row 1, so that a click that reset it would show.
  key(reports, Qt::Key_Down);
  const std::vector<std::string> page = column(reports);
  QTest::mouseClick(reports, Qt::RightButton, {}, QPoint(10, reports->height() / 2));
  settle();
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_EQ(form.calls, 0);
  EXPECT_EQ(column(reports), page);
  EXPECT_EQ(reports->highlight(), 2);
}

TEST_F(BugsTest, RecordButtonsWaitForTheBugReportForm) {
  fillSample(kContacts);
  open();
  for (int field : {kInsert, kChange, kDelete}) EXPECT_FALSE(enabled(window, field)) << field;
  key(reports, Qt::Key_Delete);  // the key reaches no form either
  EXPECT_EQ(reports->page()->rowCount(), 3u);

  TestForm form;
  form.response = call::kCancelled;
  runtime::calledProcedures().BUGS_UPDATE = formFor(data::bug_report, form);
  // The slot was filled while the window was already open; regaining the focus is what the test
  // relies on to have the buttons enabled.
  window->post(runtime::event::kGainFocus);
  settle();
  for (int field : {kInsert, kChange, kDelete}) EXPECT_TRUE(enabled(window, field)) << field;
  key(reports, Qt::Key_Delete);
  EXPECT_EQ(form.requestSeen, call::kDelete);
}

TEST_F(BugsTest, TwoCopiesFromTheMenuEachRefreshWhenTheyRegainTheFocus) {
  fillSample(kContacts);
  const auto [first, second] = twoCopies(-16, "Bug Report Form", kLabel);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->thread(), second->thread());
  // Both copies hold the table open, so the count falls to 1 when one of them closes.
  EXPECT_EQ(data::bug_report.useCount, 2);

  TestForm form;
  form.edit = [] {
    data::BUG_LAST_NAME.set("Aaberg");
    data::BUG_AUTHORAZATION_NO.set("ZB60-TEST");
  };
  runtime::calledProcedures().BUGS_UPDATE = formFor(data::bug_report, form);
  activate(first);
  click(first, kInsert);
  EXPECT_EQ(highlighted(list(first, kList)), "Aaberg");
  EXPECT_EQ(list(first, kList)->page()->rowCount(), 4u);
  // The second copy still shows its old page, which proves that the refresh below comes from its
  // activation and not from the insert.
  EXPECT_EQ(list(second, kList)->page()->rowCount(), 3u);

  activate(second);
  EXPECT_EQ(column(list(second, kList)).front(), "Aaberg");
  EXPECT_EQ(list(second, kList)->page()->rowCount(), 4u);

  click(second, kClose);
  EXPECT_EQ(data::bug_report.useCount, 1);
}

}  // namespace
