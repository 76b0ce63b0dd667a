// The names browse on real files: paging and the thumb on short and long
// files, the empty file, the dependent lists bound to the highlighted
// contact, the locators, the record actions through test forms, and two
// browses side by side in the main frame.
#include "browse/browse_names.h"

#include <QFile>
#include <cstdio>

#include "menu_copies.h"
#include "runtime/date_time.h"

namespace {

using namespace browse_testing;
using namespace browse_names;

// Windows are found by comparing this text with their definition's label, so it must match the
// browse's own label exactly; otherwise startBrowse waits for a window that it cannot recognise.
const std::string kLabel = "BROWSE_NAMES$BROWSEWINDOW";

// The leading zero makes the key order equal the number order for 0 to 99: 7 gives "A07", which
// sorts before "A10". Without it "A7" would sort after "A10" and the expected pages below would be
// wrong.
std::string numbered(int n) {
  char name[8];
  std::snprintf(name, sizeof name, "A%02d", n);
  return name;
}

// Tests fill the files first, then call open() or openWithRows(), which set `window` and `names`;
// both are null until then.
class BrowseNamesTest : public MenuBrowseTest {
 protected:
  // Counts from zero, so 30 gives A00 to A29 and there is no A30. The data file is opened and
  // closed again for each record, which leaves its use count to the browse.
  void addNumbered(int count) {
    for (int n = 0; n < count; ++n) addContact(numbered(n), "First", "555");
  }
  // A failed assertion here leaves this helper but not the test that called it, and `names` then
  // stays null.
  void open() {
    window = startBrowse(BROWSE_NAMES, kLabel);
    ASSERT_NE(window, nullptr);
    names = list(window, kNamesList);
  }
  // A names list of exactly `rows` rows, rebuilt from the start of the order.
  void openWithRows(int rows) {
    open();
    showRows(names, rows);
    key(names, Qt::Key_Home);
  }
  // The cast is unchecked: it relies on the control at kNameEntry being a line edit.
  QLineEdit* entry() { return static_cast<QLineEdit*>(window->control(kNameEntry)->widget()); }
  // The three forms present, each cancelling: their buttons are live.
  void fillFormSlots() {
    // One TestForm serves three slots. formFor keeps a reference to it, so it is a member that
    // outlives the windows, which TearDown closes. Its call count and last request would mix the
    // three forms.
    cancelling.response = call::kCancelled;
    runtime::calledProcedures().UPDATE_NAMES = formFor(data::zorb, cancelling);
    runtime::calledProcedures().UPDATE_TM = formFor(data::ASSOC, cancelling);
    runtime::calledProcedures().UPDATE_REL = formFor(data::RELATIONS, cancelling);
  }

  runtime::Window* window = nullptr;
  runtime::ListControl* names = nullptr;
  TestForm cancelling;
};

// The form slots are filled so that a missing form cannot be why a button is off: what disables
// Change and Delete here is the lack of rows. Add needs no row and stays live.
TEST_F(BrowseNamesTest, EmptyFilesAreCreatedAndLeaveEveryListDisabled) {
  fillFormSlots();
  open();
  // Nothing was added beforehand, so the files exist because the browse created them on opening.
  EXPECT_TRUE(QFile::exists("zorb.dat") && QFile::exists("assoc.dat") && QFile::exists("REL.DAT"));
  EXPECT_EQ(data::zorb.useCount, 1);
  for (int field : {kNamesList, kNamesChange, kNamesDelete, kNameEntry, kAppointmentsList, kAppointmentsChange,
                    kAppointmentsDelete, kSpecialDaysList, kSpecialDaysChange, kSpecialDaysDelete})
    EXPECT_FALSE(enabled(window, field)) << field;
  for (int field : {kNamesAdd, kAppointmentsAdd, kSpecialDaysAdd, kExit}) EXPECT_TRUE(enabled(window, field)) << field;
  EXPECT_EQ(trimmed(data::ZOR_LAST_NAME.get()), "");
  EXPECT_FALSE(window->control(kSelect)->widget()->isVisible());

  // Scroll events on the empty list do nothing.
  window->post(runtime::event::kPageDown, kNamesList);
  // Sent to the window as events, since a disabled Qt widget drops the key presses that would
  // otherwise ask for a scroll.
  window->post(runtime::event::kScrollBottom, kNamesList);
  settle();
  EXPECT_EQ(names->page()->rowCount(), 0u);

  click(window, kExit);
  EXPECT_TRUE(testing_gui::pumpUntil([] { return runtime::Window::openWindows().empty(); }));
  // Leaving through Exit reports a cancelled call, and the use counts below show that the browse
  // closed the three files it had opened.
  EXPECT_EQ(CallResponse, call::kCancelled);
  for (data::DataFile* file : {&data::zorb, &data::ASSOC, &data::RELATIONS}) EXPECT_EQ(file->useCount, 0);
}

// The counterpart of the empty-file test: here the rows exist and the forms are missing, and that
// alone turns the record buttons off.
TEST_F(BrowseNamesTest, EachTabsRecordButtonsWaitForTheirForm) {
  addContact("Smith");
  addAppointment("Smith", runtime::makeDate(2, 3, 2026));
  addRelation("Smith", "Name Day");
  open();
  for (int field : {kNamesAdd, kNamesChange, kNamesDelete, kAppointmentsAdd, kAppointmentsChange, kAppointmentsDelete,
                    kSpecialDaysAdd, kSpecialDaysChange, kSpecialDaysDelete})
    EXPECT_FALSE(enabled(window, field)) << field;
  EXPECT_TRUE(enabled(window, kAppointmentsList));  // the rows are there all the same

  TestForm form;
  runtime::calledProcedures().UPDATE_TM = formFor(data::ASSOC, form);
  // The slot was filled while the window was already open, so the browse is given the focus event
  // to look at its forms again.
  window->post(runtime::event::kGainFocus);
  settle();
  for (int field : {kAppointmentsAdd, kAppointmentsChange, kAppointmentsDelete}) EXPECT_TRUE(enabled(window, field)) << field;
  for (int field : {kNamesAdd, kNamesChange, kNamesDelete, kSpecialDaysAdd, kSpecialDaysChange, kSpecialDaysDelete})
    EXPECT_FALSE(enabled(window, field)) << field;
  key(names, Qt::Key_Delete);  // the names list has no form: its key does nothing
  EXPECT_EQ(names->page()->rowCount(), 1u);
  // The form belongs to the appointments; a count of zero shows that the key pressed in the names
  // list did not reach another list's form.
  EXPECT_EQ(form.calls, 0);
}

// Three records in six rows. End and Page Down both leave the highlight on row 3, but they differ
// in the thumb: 0 after End, 100 after Page Down has looked for a further record and found none.
TEST_F(BrowseNamesTest, ShortFileToBottomAndPageDown) {
  addNumbered(3);
  openWithRows(6);
  EXPECT_EQ(column(names), (std::vector<std::string>{"A00", "A01", "A02"}));
  EXPECT_EQ(names->highlight(), 1);
  EXPECT_EQ(names->thumb(), 0);

  key(names, Qt::Key_End);
  EXPECT_EQ(column(names), (std::vector<std::string>{"A00", "A01", "A02"}));
  EXPECT_EQ(names->highlight(), 3);
  EXPECT_EQ(names->thumb(), 0);  // the whole order fits on one page

  key(names, Qt::Key_Home);
  key(names, Qt::Key_PageDown);
  EXPECT_EQ(column(names), (std::vector<std::string>{"A00", "A01", "A02"}));
  EXPECT_EQ(names->highlight(), 3);
  EXPECT_EQ(names->thumb(), 100);
  EXPECT_EQ(trimmed(data::ZOR_LAST_NAME.get()), "");  // the entry shows the (blank) locator
  EXPECT_EQ(highlighted(names), "A02");
}

TEST_F(BrowseNamesTest, OneRowUpAtTheStartKeepsThePage) {
  addNumbered(8);
  openWithRows(5);
  key(names, Qt::Key_Up);
  EXPECT_EQ(column(names).front(), "A00");
  EXPECT_EQ(names->highlight(), 1);
  EXPECT_EQ(names->thumb(), 0);

  // Down past the last row reads one record in and drops the top one.
  for (int i = 0; i < 5; ++i) key(names, Qt::Key_Down);
  EXPECT_EQ(column(names), (std::vector<std::string>{"A01", "A02", "A03", "A04", "A05"}));
  EXPECT_EQ(names->highlight(), 5);
  // Records remain on both sides, A00 above and A06 and A07 below, so the thumb stands in the
  // middle.
  EXPECT_EQ(names->thumb(), 50);
}

TEST_F(BrowseNamesTest, PageUpWithThreeRecordsAbove) {
  addNumbered(30);
  openWithRows(10);
  for (int i = 0; i < 3; ++i) key(names, Qt::Key_PageDown);  // A30 rows away: A00.. then page by page
  key(names, Qt::Key_Home);
  // Bring A03 to the top: down past the page three times.
  for (int i = 0; i < 12; ++i) key(names, Qt::Key_Down);
  ASSERT_EQ(column(names).front(), "A03");
  // From row 10 up to row 5; the page itself does not move.
  for (int i = 0; i < 5; ++i) key(names, Qt::Key_Up);
  ASSERT_EQ(names->highlight(), 5);

  // Just three records lie above, so the page moves by three rows instead of ten. The seven rows
  // that could not be scrolled are taken off the highlight instead: 5 - 7 is -2, which becomes row
  // 1.
  key(names, Qt::Key_PageUp);
  EXPECT_EQ(column(names).front(), "A00");
  EXPECT_EQ(column(names).back(), "A09");
  EXPECT_EQ(names->highlight(), 1);  // 5 - 7, raised to 1
  EXPECT_EQ(names->thumb(), 0);
}

// A full page of new records replaces the old one, so the highlight keeps its place: row 3 is A02
// before Page Down and A12 after it.
TEST_F(BrowseNamesTest, PageDownOnAFullPageKeepsTheHighlightedRowNumber) {
  addNumbered(30);
  openWithRows(10);
  key(names, Qt::Key_Down);
  key(names, Qt::Key_Down);
  key(names, Qt::Key_PageDown);
  EXPECT_EQ(column(names).front(), "A10");
  EXPECT_EQ(names->highlight(), 3);
  EXPECT_EQ(names->thumb(), 50);
  EXPECT_EQ(highlighted(names), "A12");

  // The first press loads A20 to A29; the second finds nothing after A29, so the rows stay and the
  // thumb shows the end.
  key(names, Qt::Key_PageDown);
  key(names, Qt::Key_PageDown);  // only A30's absence: the end is reached
  EXPECT_EQ(column(names).back(), "A29");
  EXPECT_EQ(names->thumb(), 100);
}

// The scroll bar does not map positions to records: 0 goes to the start, 100 to the end, and 50
// merely says that the page is somewhere between.
TEST_F(BrowseNamesTest, TheThumbIsAThreeStateIndicator) {
  addNumbered(30);
  openWithRows(10);
  QScrollBar* bar = names->findChild<QScrollBar*>();
  ASSERT_NE(bar, nullptr);
  // Pressing, moving and releasing the slider in this order gives the list the signals of a real
  // drag; the release has to come last for the drag to count as finished.
  auto drag = [&](int position) {
    bar->setSliderDown(true);
    bar->setSliderPosition(position);
    bar->setSliderDown(false);
    settle();
  };
  drag(50);
  EXPECT_EQ(column(names).front(), "A00");  // the middle does not move the page
  drag(100);
  EXPECT_EQ(column(names).back(), "A29");
  EXPECT_EQ(names->highlight(), 10);
  EXPECT_EQ(names->thumb(), 100);
  drag(0);
  EXPECT_EQ(column(names).front(), "A00");
  EXPECT_EQ(names->highlight(), 1);
  EXPECT_EQ(names->thumb(), 0);
}

TEST_F(BrowseNamesTest, DependentListsFollowTheContactByLastNameWhateverTheCase) {
  // The lists show dates as whole numbers, so day, day + 1 and so on give each appointment a value
  // by which its row can be told apart.
  const std::int32_t day = runtime::makeDate(1, 5, 2021);
  addContact("Jones");
  addContact("smith", "Anna");
  // The test counts on the order Jones, smith, Smith, Smithers: each Down below moves to the next
  // of these.
  addContact("Smith", "Bob");
  addContact("Smithers");
  addAppointment("SMITH", day);
  addAppointment("Smith", day + 1);
  addAppointment("Smithers", day + 2);  // another person right after in key order
  addAppointment("Smithy", day + 3);
  addRelation("smith", "Birthday");
  fillFormSlots();
  open();
  runtime::ListControl* appointments = list(window, kAppointmentsList);
  runtime::ListControl* specialDays = list(window, kSpecialDaysList);
  // Jones: nothing.
  EXPECT_EQ(appointments->page()->rowCount(), 0u);
  EXPECT_FALSE(enabled(window, kAppointmentsChange));
  EXPECT_TRUE(enabled(window, kAppointmentsAdd));

  key(names, Qt::Key_Down);  // smith, Anna
  // Both spellings, "SMITH" and "Smith", belong to the contact "smith". column() turns the integer
  // cells into decimal text, hence to_string.
  EXPECT_EQ(column(appointments), (std::vector<std::string>{std::to_string(day), std::to_string(day + 1)}));
  EXPECT_EQ(column(specialDays, 1), (std::vector<std::string>{"Birthday"}));
  EXPECT_TRUE(enabled(window, kAppointmentsChange));

  // A copy, not a reference, because the page may be filled again when the highlight moves.
  const runtime::ListRow before = *appointments->page()->row(1);
  key(names, Qt::Key_Down);  // Smith, Bob: the same person for the lists
  // The same position means that row 1 is still the same stored record.
  EXPECT_EQ(appointments->page()->row(1)->position, before.position);
  EXPECT_EQ(appointments->page()->rowCount(), 2u);

  key(names, Qt::Key_Down);  // Smithers
  // Smithy's appointment follows directly in key order, yet stays out: the last name must match as
  // a whole, not just in its beginning.
  EXPECT_EQ(column(appointments), (std::vector<std::string>{std::to_string(day + 2)}));
  EXPECT_EQ(specialDays->page()->rowCount(), 0u);
  EXPECT_FALSE(enabled(window, kSpecialDaysList));
}

// Smith's six appointments lie between Abbot's and Smithers' in the key, so a scroll that went too
// far in either direction would show a foreign date.
TEST_F(BrowseNamesTest, DependentPagingStaysWithinThePerson) {
  const std::int32_t day = runtime::makeDate(1, 1, 2022);
  addContact("Smith");
  addContact("Smithers");
  for (int n = 0; n < 6; ++n) addAppointment("Smith", day + n);
  addAppointment("Smithers", day + 100);
  addAppointment("Abbot", day + 200);
  open();
  runtime::ListControl* appointments = list(window, kAppointmentsList);
  showRows(appointments, 4);
  // The appointments list is selected first so that the scroll keys below act on it and not on the
  // names list.
  window->select(kAppointmentsList);
  key(appointments, Qt::Key_Home);
  auto days = [&](std::initializer_list<int> offsets) {
    std::vector<std::string> expected;
    for (int offset : offsets) expected.push_back(std::to_string(day + offset));
    return expected;
  };
  EXPECT_EQ(column(appointments), days({0, 1, 2, 3}));
  // Two appointments are left below the page, so it moves by two rows, from 0-3 to 2-5, and
  // remains full.
  key(appointments, Qt::Key_PageDown);
  EXPECT_EQ(column(appointments), days({2, 3, 4, 5}));  // Smithers' stays out
  key(appointments, Qt::Key_Home);
  key(appointments, Qt::Key_End);
  EXPECT_EQ(column(appointments), days({2, 3, 4, 5}));
  EXPECT_EQ(appointments->highlight(), 4);
  key(appointments, Qt::Key_Home);
  key(appointments, Qt::Key_Up);
  EXPECT_EQ(column(appointments), days({0, 1, 2, 3}));  // Abbot's stays out
  // The record buffer must agree with the page: the attempt to go above the first row may not
  // leave Abbot's record in it.
  EXPECT_EQ(trimmed(data::ASS_LAST_NAME.get()), "Smith");
}

TEST_F(BrowseNamesTest, LocatorStartsAfreshAfterAScroll) {
  for (const char* name : {"Adams", "Allen", "Baker", "Jackson", "Johnson", "Jones", "Kelly", "Lewis", "Moore",
                           "Nash", "Owens", "Parker", "Quinn", "Reed"})
    addContact(name);
  openWithRows(4);
  // The search finds the first name at or after the typed text, whatever its case: "j" gives
  // Jackson and "jo" gives Johnson. The entry shows the text as typed.
  type(names, 'j');
  EXPECT_EQ(highlighted(names), "Jackson");
  EXPECT_EQ(entry()->text(), "j");
  type(names, 'o');
  EXPECT_EQ(highlighted(names), "Johnson");
  EXPECT_EQ(entry()->text(), "jo");
  key(names, Qt::Key_PageDown);
  EXPECT_EQ(entry()->text(), "");
  type(names, 'a');
  // Had the old text been kept, "joa" would have found Johnson, so the highlighted name tells the
  // two cases apart.
  EXPECT_EQ(highlighted(names), "Adams");  // a alone, not "joa"
  EXPECT_EQ(entry()->text(), "a");
}

TEST_F(BrowseNamesTest, BackspaceAndSpaceInTheLocator) {
  for (const char* name : {"Baker", "Bates", "Bell", "Brown", "Bryant", "Carter", "Mac Donald", "Macy"})
    addContact(name);
  openWithRows(4);
  key(names, Qt::Key_Space);  // a search cannot begin with a blank
  EXPECT_EQ(entry()->text(), "");
  EXPECT_EQ(highlighted(names), "Baker");

  // The typed text runs "b", "br", "b", "be". Backspace searches again with the shorter text,
  // which takes the highlight back up from Brown to Baker.
  const std::vector<std::pair<Qt::Key, std::string>> steps = {
      {Qt::Key_B, "Baker"}, {Qt::Key_R, "Brown"}, {Qt::Key_Backspace, "Baker"}, {Qt::Key_E, "Bell"}};
  for (const auto& [k, expected] : steps) {
    key(names, k);
    EXPECT_EQ(highlighted(names), expected) << QTest::toString(k);
  }
  EXPECT_EQ(entry()->text(), "be");

  key(names, Qt::Key_Home);
  for (char c : std::string("mac")) type(names, c);
  key(names, Qt::Key_Space);
  EXPECT_EQ(highlighted(names), "Mac Donald");
  // The blank counts inside a search: "mac d" still finds Mac Donald, while "macd", with the blank
  // lost, would go past it to Macy.
  type(names, 'd');
  EXPECT_EQ(highlighted(names), "Mac Donald");
}

TEST_F(BrowseNamesTest, LocatorBeyondTheKeyFieldAndBeyondTheLastRecord) {
  for (const char* name : {"Abbott", "Baker", "Cole", "Dunn", "Evans", "Ford"}) addContact(name);
  openWithRows(4);
  // No name is at or after "z", so the browse falls back to the last page with its last row
  // highlighted.
  type(names, 'z');
  EXPECT_EQ(column(names), (std::vector<std::string>{"Cole", "Dunn", "Evans", "Ford"}));
  EXPECT_EQ(names->highlight(), 4);
  EXPECT_EQ(names->thumb(), 100);

  // Sixteen characters: the sixteenth is dropped but counted.
  key(names, Qt::Key_Home);
  for (char c : std::string("bbbbbbbbbbbbbbbx")) type(names, c);
  EXPECT_EQ(entry()->text(), "bbbbbbbbbbbbbbb");
  // This Backspace takes back the sixteenth character, which was counted but not shown, so the
  // entry does not change. The next one removes a visible b and leaves fourteen.
  key(names, Qt::Key_Backspace);
  EXPECT_EQ(entry()->text(), "bbbbbbbbbbbbbbb");
  key(names, Qt::Key_Backspace);
  EXPECT_EQ(entry()->text(), "bbbbbbbbbbbbbb");

  // Shift+7 appends an ampersand whatever the layout makes of it.
  key(names, Qt::Key_Home);
  type(names, 'd');
  QTest::keyClick(names, Qt::Key_7, Qt::ShiftModifier);
  settle();
  EXPECT_EQ(entry()->text(), "d&");
}

TEST_F(BrowseNamesTest, NameEntryLocatesAndShowsTheFullName) {
  for (const char* name : {"Adams", "Miles", "Miller", "Mills", "Moore"}) addContact(name);
  open();
  // Typing goes into the entry itself here, not into the list's locator. Return completes the
  // entry; Miles is the first of three names that begin with "mil", and its full name replaces the
  // typed text.
  entry()->setFocus();
  QTest::keyClicks(entry(), "mil");
  key(entry(), Qt::Key_Return);
  EXPECT_EQ(highlighted(names), "Miles");
  EXPECT_EQ(entry()->text(), "Miles");
}

TEST_F(BrowseNamesTest, InsertingBeforeThePageMovesThePageToTheNewRecord) {
  addNumbered(30);
  TestForm form;
  // "A00B" sorts between A00 and A01, far above the last page, A20 to A29, that is shown when Add
  // is pressed.
  form.edit = [] { data::ZOR_LAST_NAME.set("A00B"); };
  // Filled before the browse opens, so that the buttons are live from the start and no focus event
  // is needed.
  runtime::calledProcedures().UPDATE_NAMES = formFor(data::zorb, form);
  openWithRows(10);
  key(names, Qt::Key_End);
  click(window, kNamesAdd);
  EXPECT_EQ(form.requestSeen, call::kInsert);
  // The form took the request over, and none may be left behind for a later call to pick up.
  EXPECT_EQ(CallRequest, 0);
  EXPECT_EQ(highlighted(names), "A00B");
  EXPECT_EQ(column(names).front(), "A00B");

  // Cancelled: the page stays.
  form.response = call::kCancelled;
  key(names, Qt::Key_Down);
  // Kept before the second Add: a cancelled form writes nothing, so the same rows must be there
  // afterwards.
  const std::vector<std::string> page = column(names);
  click(window, kNamesAdd);
  EXPECT_EQ(column(names), page);
}

TEST_F(BrowseNamesTest, ChangingWithoutAndWithAKeyChange) {
  addNumbered(30);
  TestForm form;
  form.edit = [] { data::ZOR_FIRST_NAME.set("Changed"); };
  runtime::calledProcedures().UPDATE_NAMES = formFor(data::zorb, form);
  openWithRows(10);
  // Two presses put the highlight on row 3, A02, which is the record that both changes below work
  // on.
  key(names, Qt::Key_Down);
  key(names, Qt::Key_Down);
  key(names, Qt::Key_Return, Qt::ControlModifier);  // Ctrl+Enter: change
  EXPECT_EQ(form.requestSeen, call::kChange);
  EXPECT_EQ(column(names).front(), "A00");
  EXPECT_EQ(names->highlight(), 3);
  EXPECT_EQ(highlighted(names, 1), "Changed");

  // The new name moves the record from third place to the end of the order. The page follows it
  // there, so B99 is both highlighted and the last row.
  form.edit = [] { data::ZOR_LAST_NAME.set("B99"); };
  click(window, kNamesChange);
  EXPECT_EQ(highlighted(names), "B99");
  EXPECT_EQ(column(names).back(), "B99");
}

TEST_F(BrowseNamesTest, DeletingTheOnlyRecordLeavesAnEmptyDisabledList) {
  addContact("Only");
  TestForm form;
  runtime::calledProcedures().UPDATE_NAMES = formFor(data::zorb, form);
  open();
  key(names, Qt::Key_Delete);
  EXPECT_EQ(form.requestSeen, call::kDelete);
  EXPECT_EQ(names->page()->rowCount(), 0u);
  EXPECT_FALSE(enabled(window, kNamesList));
  EXPECT_FALSE(enabled(window, kNamesChange));
  EXPECT_FALSE(enabled(window, kNamesDelete));
  EXPECT_TRUE(enabled(window, kNamesAdd));

  // Insert on the empty list does nothing; the Add button still works.
  key(names, Qt::Key_Insert);
  // The one call is the earlier deletion; the Insert key has added none.
  EXPECT_EQ(form.calls, 1);
  form.edit = [] { data::ZOR_LAST_NAME.set("Again"); };
  click(window, kNamesAdd);
  EXPECT_EQ(column(names), (std::vector<std::string>{"Again"}));
  EXPECT_TRUE(enabled(window, kNamesList));
}

TEST_F(BrowseNamesTest, DependentInsertCarriesTheContactsLastName) {
  addContact("Smith");
  TestForm form;
  runtime::calledProcedures().UPDATE_TM = formFor(data::ASSOC, form);
  open();
  click(window, kAppointmentsAdd);
  // The form noted the first 20 bytes of the record buffer when it started, before its own edit,
  // so the name was put there by the browse.
  EXPECT_EQ(trimmed(form.lastNameSeen), "Smith");
  EXPECT_EQ(list(window, kAppointmentsList)->page()->rowCount(), 1u);

  // Renamed in the form: saved, but not this contact's any more.
  form.edit = [] { data::ASS_LAST_NAME.set("Other"); };
  click(window, kAppointmentsAdd);
  // The second record was stored under "Other", so the count stays at the one appointment that
  // belongs to Smith.
  EXPECT_EQ(list(window, kAppointmentsList)->page()->rowCount(), 1u);

  // A double-click on a dependent row changes, never selects.
  TestForm change;
  // Cancelling keeps the record as it is; the request that the form saw is what matters here.
  change.response = call::kCancelled;
  runtime::calledProcedures().UPDATE_TM = formFor(data::ASSOC, change);
  runtime::ListControl* appointments = list(window, kAppointmentsList);
  window->select(kAppointmentsList);
  settle();
  QTest::mouseDClick(appointments, Qt::LeftButton, {}, QPoint(20, appointments->height() / 2 - 4));
  settle();
  EXPECT_EQ(change.requestSeen, call::kChange);
}

TEST_F(BrowseNamesTest, MenuStartsBrowsesThatRefreshOnRegainingFocus) {
  addContact("Baker");
  const auto [first, second] = twoCopies(-12, "&Search & Add Records", kLabel);
  ASSERT_TRUE(first && second);
  // Two open copies hold the file twice; closing one at the end must release its own use and leave
  // the other's.
  EXPECT_EQ(data::zorb.useCount, 2);

  TestForm form;
  form.edit = [] { data::ZOR_LAST_NAME.set("Adams"); };
  runtime::calledProcedures().UPDATE_NAMES = formFor(data::zorb, form);
  activate(first);
  click(first, kNamesAdd);
  EXPECT_EQ(column(list(first, kNamesList)), (std::vector<std::string>{"Adams", "Baker"}));
  // Adding through the first copy does not touch the page of the second, which still shows what it
  // read earlier.
  EXPECT_EQ(column(list(second, kNamesList)), (std::vector<std::string>{"Baker"}));

  // Regaining the focus is what makes the second copy read its page again and pick up Adams.
  activate(second);
  EXPECT_EQ(column(list(second, kNamesList)), (std::vector<std::string>{"Adams", "Baker"}));

  click(second, kExit);
  EXPECT_EQ(data::zorb.useCount, 1);
}

}  // namespace
