// The engine in view mode (the reading mode of the special-days and
// bug-report browses), on a lookup list over the contacts: the first page,
// the single-character locate, selection with a start value, locating beyond
// the last record, a change that keeps its key, deleting the last record.
#include "browse/browse_window.h"

#include <QMenu>

#include "browse_fixture.h"
#include "runtime/dialog_units.h"
#include "runtime/list_events.h"

namespace {

using namespace browse_testing;
using namespace browse;

// These numbers serve twice: as `.field` of each control in the window and as the list and button
// numbers in the settings. The tests find the controls by them as well.
constexpr int kList = 1, kInsert = 2, kChange = 3, kDelete = 4, kSelect = 5, kClose = 6;
const std::string kLabel = "TEST_LOOKUP$BROWSEWINDOW";

// Builds the whole description of the lookup in code: one list over the contacts, its update
// buttons, Select and Close. Every test opens the same settings, so what differs between tests is
// the request, the start value and the form.
BrowseSettings lookupSettings() {
  BrowseSettings browse;
  browse.window.label = kLabel;
  browse.window.title = QStringLiteral("Browse Records");
  browse.window.width = 96;
  browse.window.height = 150;
  using runtime::ControlKind;
  browse.window.controls = {
      {.kind = ControlKind::kList, .field = kList, .text = "80L~Last Name~@S15@", .x = 8, .y = 8, .width = 76,
       .height = 90},
      {.kind = ControlKind::kButton, .field = kInsert, .text = "&Insert", .x = 2, .y = 110, .width = 40, .height = 12,
       .key = QKeySequence(Qt::Key_Insert)},
      {.kind = ControlKind::kButton, .field = kChange, .text = "&Change", .x = 52, .y = 110, .width = 40, .height = 12,
       .key = QKeySequence(Qt::CTRL | Qt::Key_Return)},
      {.kind = ControlKind::kButton, .field = kDelete, .text = "&Delete", .x = 3, .y = 124, .width = 40, .height = 12,
       .key = QKeySequence(Qt::Key_Delete)},
      {.kind = ControlKind::kButton, .field = kSelect, .text = "&Select", .x = 51, .y = 124, .width = 40, .height = 12,
       .key = QKeySequence(Qt::Key_Return)},
      {.kind = ControlKind::kButton, .field = kClose, .text = "Close", .x = 26, .y = 137, .width = 40, .height = 12},
  };
  browse.mode = ReadingMode::kView;
  browse.files = {&data::zorb};
  ListSettings list;
  list.key = data::ZOR_KEY_LAST_NAME;
  // The list text declares one column, the last name, but the rows carry the first name as a
  // second value. Tests read it as column 1 to tell contacts with the same last name apart.
  list.rowFields = {&data::ZOR_LAST_NAME, &data::ZOR_FIRST_NAME};
  list.list = kList;
  list.insertButton = kInsert;
  list.changeButton = kChange;
  list.deleteButton = kDelete;
  list.locator = Locator::kSingleCharacter;
  list.locatorField = &data::ZOR_LAST_NAME;
  list.registeredKeys = {runtime::key::kDoubleClick, runtime::key::kRightButton, runtime::key::kInsert,
                         runtime::key::kDelete, runtime::key::kCtrlEnter};
  list.popupMenu = true;
  // The address of the slot is stored, not the form in it, so a test chooses its form by assigning
  // UPDATE_NAMES before it calls open().
  list.form = &runtime::calledProcedures().UPDATE_NAMES;
  browse.lists = {list};
  browse.selectButton = kSelect;
  browse.closeButton = kClose;
  return browse;
}

// The window object lives in this coroutine until run() has finished, so its settings stay alive
// while the browse is on screen.
QCoro::Task<void> lookup() {
  BrowseWindow browse(lookupSettings());
  co_await browse.run();
}

class ViewModeTest : public BrowseTest {
 protected:
  // Two names begin with M and two with W, so a search by one character can be told from one that
  // collects characters. Seven names are also more than the page of four rows holds.
  void addNames() {
    for (const char* name : {"Adams", "Baker", "Miller", "Moore", "Walsh", "Wilson", "Young"}) addContact(name);
  }
  // The browse takes its request and start value from the globals CallRequest and ZOR_LAST_NAME,
  // so both are set before it starts. The default is a plain browse with an empty start value.
  void open(std::int32_t request = 0, const std::string& startValue = {}) {
    CallRequest = request;
    data::ZOR_LAST_NAME.set(startValue);
    window = startBrowse(lookup, kLabel);
    ASSERT_NE(window, nullptr);
    names = list(window, kList);
    // Four rows make a page; the page contents expected below depend on this height.
    showRows(names, 4);
  }
  bool closed() { return countLabelled(kLabel) == 0; }

  runtime::Window* window = nullptr;
  runtime::ListControl* names = nullptr;
};

TEST_F(ViewModeTest, OpensAtTheStartAndLocatesEachCharacterAfresh) {
  addNames();
  open();
  EXPECT_EQ(column(names).front(), "Adams");
  // Without a select request there is nothing to return, so the Select button stays hidden.
  EXPECT_FALSE(window->control(kSelect)->widget()->isVisible());
  type(names, 'm');
  EXPECT_EQ(highlighted(names), "Miller");
  type(names, 'w');
  EXPECT_EQ(highlighted(names), "Walsh");
  // No name begins with I, so the search stops at the first name after it: Adams and Baker sort
  // before "i", Miller is next. Had the list kept the w, "wi" would have found Wilson.
  type(names, 'i');  // i alone, not "wi"
  EXPECT_EQ(highlighted(names), "Miller");
  // The thumb stays at 0 even though locating has moved the list beyond its first page.
  EXPECT_EQ(names->thumb(), 0);
}

TEST_F(ViewModeTest, SelectionStartsAtTheValueAndReturnsTheChosenRecord) {
  addNames();
  open(call::kSelect, "Mo");
  // "Mo" need not be a whole name: Miller sorts before it, and Moore is the first name that does
  // not.
  EXPECT_EQ(highlighted(names), "Moore");
  EXPECT_TRUE(window->control(kSelect)->widget()->isVisible());
  key(names, Qt::Key_Down);
  key(names, Qt::Key_Return);  // Enter presses the default Select button
  ASSERT_TRUE(testing_gui::pumpUntil([this] { return closed(); }));
  EXPECT_EQ(CallResponse, call::kCompleted);
  EXPECT_EQ(trimmed(data::ZOR_LAST_NAME.get()), "Walsh");
  // The browse must have given up its use of the contacts by the time it closes.
  EXPECT_EQ(data::zorb.useCount, 0);
}

TEST_F(ViewModeTest, DoubleClickSelectsAndCloseCancels) {
  addNames();
  open(call::kSelect, "B");
  ASSERT_EQ(highlighted(names), "Baker");
  // Rows of the list are 8 vertical dialog units high. The highlight counts from 1 and the heading
  // takes the first row height, so for row 1 the click lands 1.5 heights down, in the middle of
  // that row.
  const int rowHeight = runtime::DialogUnits(names->font()).toPixelsY(8);  // the heading is a row too
  const int row = names->highlight();
  QTest::mouseDClick(names, Qt::LeftButton, {}, QPoint(10, rowHeight * row + rowHeight / 2));
  ASSERT_TRUE(testing_gui::pumpUntil([this] { return closed(); }));
  EXPECT_EQ(CallResponse, call::kCompleted);
  EXPECT_EQ(trimmed(data::ZOR_LAST_NAME.get()), "Baker");

  // A second browse in the same test shows that Close sets its own response and does not leave
  // kCompleted from the first run.
  open(call::kSelect, "B");
  click(window, kClose);
  ASSERT_TRUE(testing_gui::pumpUntil([this] { return closed(); }));
  EXPECT_EQ(CallResponse, call::kCancelled);
}

TEST_F(ViewModeTest, AValueBeyondTheLastShowsTheFirstPageWithItsLastRowHighlighted) {
  addNames();
  open(call::kSelect, "Zz");
  // No name sorts at or after "Zz", so there is no record to start the page at. The list shows the
  // first four names and highlights row 4.
  EXPECT_EQ(column(names), (std::vector<std::string>{"Adams", "Baker", "Miller", "Moore"}));
  EXPECT_EQ(names->highlight(), 4);

  // On a page that has rows, a search beyond the end keeps the page and its
  // highlight, also on the last row.
  key(names, Qt::Key_Down);
  key(names, Qt::Key_Down);
  ASSERT_EQ(highlighted(names), "Wilson");
  const std::vector<std::string> page = column(names);
  const int row = names->highlight();
  type(names, 'z');
  EXPECT_EQ(column(names), page);
  EXPECT_EQ(names->highlight(), row);
}

TEST_F(ViewModeTest, ChangeKeepingItsKeyHighlightsTheRecordAgain) {
  addNames();
  TestForm form;
  // The edit touches the first name alone, so the last name, which is the key of the list, stays
  // the same.
  form.edit = [] { data::ZOR_FIRST_NAME.set("Ann"); };
  runtime::calledProcedures().UPDATE_NAMES = formFor(data::zorb, form);
  open();
  key(names, Qt::Key_Down);
  key(names, Qt::Key_Down);
  click(window, kChange);
  EXPECT_EQ(form.requestSeen, call::kChange);
  EXPECT_EQ(highlighted(names), "Miller");
  EXPECT_EQ(highlighted(names, 1), "Ann");
}

// After a change the list finds its place again by the key value. Both Smiths share it, so the
// highlight goes to Anna, the first of them, although Bob was the one changed.
TEST_F(ViewModeTest, ChangeOfALaterDuplicateHighlightsTheFirstRecordOfItsKey) {
  addContact("Adams");
  addContact("Smith", "Anna");
  addContact("Smith", "Bob");
  TestForm form;
  form.edit = [] { data::ZOR_FIRST_NAME.set("Bobby"); };
  runtime::calledProcedures().UPDATE_NAMES = formFor(data::zorb, form);
  open();
  // The rows are Adams, Anna Smith and Bob Smith, so two steps down reach Bob.
  key(names, Qt::Key_Down);
  key(names, Qt::Key_Down);
  ASSERT_EQ(highlighted(names, 1), "Bob");
  click(window, kChange);
  EXPECT_EQ(highlighted(names, 1), "Anna");
  EXPECT_EQ(column(names, 1), (std::vector<std::string>{"", "Anna", "Bobby"}));
}

TEST_F(ViewModeTest, DeletingTheLastRecordThenSelectingReturnsABlankRecord) {
  addContact("Single");
  TestForm form;
  runtime::calledProcedures().UPDATE_NAMES = formFor(data::zorb, form);
  open(call::kSelect, "");
  click(window, kDelete);
  // With no rows left, the list and Change are disabled while Insert stays available. Select still
  // works and completes the call, but the record it returns is blank, not the deleted one.
  EXPECT_EQ(names->page()->rowCount(), 0u);
  EXPECT_FALSE(enabled(window, kList));
  EXPECT_FALSE(enabled(window, kChange));
  EXPECT_TRUE(enabled(window, kInsert));
  click(window, kSelect);
  ASSERT_TRUE(testing_gui::pumpUntil([this] { return closed(); }));
  EXPECT_EQ(CallResponse, call::kCompleted);
  EXPECT_EQ(trimmed(data::ZOR_LAST_NAME.get()), "");
}

}  // namespace

namespace {

TEST_F(ViewModeTest, RightButtonPopupRunsTheChosenActionOrNothing) {
  addNames();
  TestForm form;
  // The form answers as cancelled, so the test is about whether it is called, not about a change
  // to the file.
  form.response = call::kCancelled;
  runtime::calledProcedures().UPDATE_NAMES = formFor(data::zorb, form);
  open();

  QMenu* menu = rightClickPopup(names);
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->actions().size(), 3);
  EXPECT_EQ(menu->actions()[1]->text(), "Change Highlighted Record");
  menu->actions()[1]->trigger();
  // Triggering an action from code does not close the popup, so it is hidden here; settle() then
  // lets the chosen action run.
  menu->hide();
  settle();
  EXPECT_EQ(form.requestSeen, call::kChange);

  menu = rightClickPopup(names);
  ASSERT_NE(menu, nullptr);
  menu->hide();  // no item chosen
  settle();
  // The count is still 1 from the first popup: closing the second without a choice called no form.
  EXPECT_EQ(form.calls, 1);
}

}  // namespace
