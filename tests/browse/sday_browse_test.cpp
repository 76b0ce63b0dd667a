// The special-days lookup list on the sample's files, called for selection
// as the relation form calls it: where it opens for a name that matches no
// record and for one beyond the last, Close, the single-character locate,
// the popup, selecting by double-click, and Select after the last day is gone.
#include "browse/sday_browse.h"

#include <QAction>

#include "browse_fixture.h"
#include "data/specials_days.h"

namespace {

using namespace browse_testing;
using namespace sday_browse;

// Runs the lookup list in selection mode and checks both what it displays and what it hands back
// through CallResponse and SPE_S_DAY. lookUp() puts the starting name and the request into shared
// globals before starting the window, so the sample must be filled first. Tests that end the
// browse wait for closed() before they read the results, because closing goes through the event
// loop.
const std::string kLabel = "SDAY_BROWSE$BROWSEWINDOW";
constexpr std::uint32_t kContacts = 200;  // 100 special days

class SdayBrowseTest : public BrowseTest {
 protected:
  // Called for selection with `name` in SPE:S_DAY, as the relation form does.
  void lookUp(const std::string& name) {
    data::SPE_S_DAY.set(name);
    CallRequest = call::kSelect;
    window = startBrowse(SDAY_BROWSE, kLabel);
    ASSERT_NE(window, nullptr);
    days = list(window, kList);
  }
  // Looks the window up by label instead of through the window member, which must not be used once
  // the browse has gone.
  bool closed() { return countLabelled(kLabel) == 0; }
  QLineEdit* entry() { return static_cast<QLineEdit*>(window->control(kDayEntry)->widget()); }
  static std::string first(const std::string& value) {
    return firstAtOrAfter(data::SPE_KEY_S_DAY, data::SPE_S_DAY, value);
  }

  runtime::Window* window = nullptr;
  runtime::ListControl* days = nullptr;
};

TEST_F(SdayBrowseTest, ANameThatMatchesNoRecordOpensOnTheFirstGreaterOne) {
  fillSample(kContacts);
  // "Grab" sorts before "Graduation" because b comes before d in the fourth place, so the list has
  // to move forward to the next name.
  const std::string expected = first("Grab");
  ASSERT_EQ(expected, "Graduation");
  lookUp("Grab");
  EXPECT_EQ(highlighted(days), expected);
  // The first of the days of that name: the one before it sorts lower.
  if (days->highlight() > 1) {
    // highlight() counts from 1 and the column from 0, so the row above is at highlight minus 2:
    // with row 3 highlighted, index 1. On row 1 nothing above is visible and the check is skipped.
    EXPECT_NE(column(days).at(static_cast<std::size_t>(days->highlight() - 2)), expected);
  }
  EXPECT_EQ(entry()->text().toStdString(), expected);
  QWidget* select = window->control(kSelect)->widget();
  EXPECT_TRUE(select->isVisible());
  EXPECT_TRUE(qobject_cast<QPushButton*>(select)->isDefault());

  click(window, kClose);
  ASSERT_TRUE(testing_gui::pumpUntil([this] { return closed(); }));
  // Leaving by Close reports a cancelled request, and the table's use count must return to zero.
  EXPECT_EQ(CallResponse, call::kCancelled);
  EXPECT_EQ(data::Specials_Days.useCount, 0);
}

TEST_F(SdayBrowseTest, ANameBeyondTheLastShowsTheFirstPageWithItsLastRowHighlighted) {
  fillSample(kContacts);
  std::vector<std::string> names;
  forEachInKeyOrder(data::SPE_KEY_S_DAY, [&] { names.push_back(trimmed(data::SPE_S_DAY.get())); });
  lookUp("Zz");
  const int rows = days->visibleRows();
  ASSERT_GT(rows, 2);
  // Needs at least as many records as visible rows, or the end iterator would run past names; the
  // 100 days of this sample are meant to cover that.
  EXPECT_EQ(column(days), std::vector<std::string>(names.begin(), names.begin() + rows));
  // The highlight is on the last row of the first page, not on the last record of the table.
  EXPECT_EQ(days->highlight(), rows);
}

TEST_F(SdayBrowseTest, EachCharacterTypedStartsASearchOfItsOwn) {
  fillSample(kContacts);
  const std::string w = first("W"), i = first("I");
  // Guards the last step: if "I" and "WI" led to the same day, the test could not tell a fresh
  // search from an accumulated one.
  ASSERT_NE(i, first("WI"));
  lookUp("");
  type(days, 'w');
  EXPECT_EQ(highlighted(days), w);
  type(days, 'i');
  EXPECT_EQ(highlighted(days), i);  // i, not wi
  EXPECT_EQ(entry()->text().toStdString(), i);
}

TEST_F(SdayBrowseTest, TheRightButtonPopupWaitsForTheFormAndChoosingNoItemChangesNothing) {
  fillSample(kContacts);
  lookUp("");
  key(days, Qt::Key_Down);
  // No form has been put into the SDAY slot yet, so the buttons are disabled, and the popup still
  // appears with its three items disabled too.
  for (int field : {kInsert, kChange, kDelete}) EXPECT_FALSE(enabled(window, field)) << field;
  QMenu* menu = rightClickPopup(days);
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->actions().size(), 3);
  for (QAction* action : menu->actions()) EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
  menu->hide();
  settle();
  window->post(runtime::event::kCloseWindow);
  ASSERT_TRUE(testing_gui::pumpUntil([this] { return closed(); }));

  TestForm form;
  // Filled between two runs of the browse, after the first window has gone; lookUp() then replaces
  // both fixture pointers.
  runtime::calledProcedures().SDAY = formFor(data::Specials_Days, form);
  lookUp("");
  key(days, Qt::Key_Down);
  for (int field : {kInsert, kChange, kDelete}) EXPECT_TRUE(enabled(window, field)) << field;
  const std::vector<std::string> page = column(days);
  const int row = days->highlight();
  menu = rightClickPopup(days);
  ASSERT_NE(menu, nullptr);
  const std::vector<std::string> items = {"Add a Record", "Change Highlighted Record", "Delete Highlighted Record"};
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(menu->actions()[static_cast<int>(i)]->text().toStdString(), items[i]);
    EXPECT_TRUE(menu->actions()[static_cast<int>(i)]->isEnabled());
  }
  menu->hide();  // no item chosen
  settle();
  EXPECT_EQ(form.calls, 0);
  EXPECT_EQ(column(days), page);
  EXPECT_EQ(days->highlight(), row);
}

TEST_F(SdayBrowseTest, DoubleClickSelectsTheDayAndCloses) {
  fillSample(kContacts);
  lookUp("");
  key(days, Qt::Key_Down);
  key(days, Qt::Key_Down);
  const std::string chosen = highlighted(days);
  const int rowHeight = days->fontMetrics().height() + 2;
  // Aims at the middle of the highlighted row. Rows count from 1, so the formula leaves one row
  // height above the first. With a row height of 18 and row 3 highlighted, y is 3 + 54 + 9 = 66.
  QTest::mouseDClick(days, Qt::LeftButton, {}, QPoint(10, 3 + rowHeight * days->highlight() + rowHeight / 2));
  ASSERT_TRUE(testing_gui::pumpUntil([this] { return closed(); }));
  EXPECT_EQ(CallResponse, call::kCompleted);
  // The selected day comes back in the record field itself, which is read after the window has
  // closed.
  EXPECT_EQ(trimmed(data::SPE_S_DAY.get()), chosen);
  EXPECT_EQ(data::Specials_Days.useCount, 0);
}

TEST_F(SdayBrowseTest, DeletingTheLastDayThenSelectReturnsABlankName) {
  fillSample(1);  // one contact, one special day
  TestForm form;
  runtime::calledProcedures().SDAY = formFor(data::Specials_Days, form);
  lookUp("");
  ASSERT_EQ(days->page()->rowCount(), 1u);
  click(window, kDelete);
  EXPECT_EQ(form.requestSeen, call::kDelete);
  EXPECT_EQ(days->page()->rowCount(), 0u);
  // With no rows left the list itself is disabled along with Change and Delete, while Insert stays
  // available to add a first record.
  EXPECT_FALSE(enabled(window, kList));
  EXPECT_FALSE(enabled(window, kChange));
  EXPECT_FALSE(enabled(window, kDelete));
  EXPECT_TRUE(enabled(window, kInsert));
  click(window, kSelect);
  ASSERT_TRUE(testing_gui::pumpUntil([this] { return closed(); }));
  // Select on an empty list still counts as completed, so a caller has to check for a blank name
  // and not rely on the response alone.
  EXPECT_EQ(CallResponse, call::kCompleted);
  EXPECT_EQ(trimmed(data::SPE_S_DAY.get()), "");
}

}  // namespace
