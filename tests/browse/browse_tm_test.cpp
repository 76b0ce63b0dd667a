// The appointments browse on the sample's files: the first page in last-name
// order with the date shown above it, same last names in stored order, the
// locator that only moves the highlight, every action rebuilding the page,
// the record buttons following their form, and two copies in the main frame.
#include "browse/browse_tm.h"

#include <algorithm>
#include <map>

#include "menu_copies.h"
#include "runtime/date_time.h"
#include "runtime/date_time_text.h"
#include "tools/sample/sample_content.h"
#include "zdb/charset.h"

namespace {

using namespace browse_testing;
using namespace browse_tm;

const std::string kLabel = "BROWSE_TM$BROWSEWINDOW";
// Expected values are worked out from this same number, and SampleContent is given the seed 1 that
// fillSample uses. A different count or seed in either place would compare two different phone
// books.
constexpr std::uint32_t kContacts = 200;

// Makes names comparable without regard to case or trailing blanks: "Smith  " becomes "SMITH". The
// cast to an unsigned byte keeps characters above 127 from turning negative before the conversion.
std::string upper(const std::string& text) {
  std::string result = trimmed(text);
  for (char& c : result)
    c = static_cast<char>(zdb::charset::toUpper(static_cast<std::uint8_t>(c), zdb::charset::CharSet::kAnsi));
  return result;
}

// The list's columns are used by number: column 0 holds the date as an integer and column 2 the
// last name.
class BrowseTmTest : public MenuBrowseTest {
 protected:
  void open() {
    window = startBrowse(BROWSE_TM, kLabel);
    ASSERT_NE(window, nullptr);
    appointments = list(window, kList);
  }
  QLineEdit* dateEntry() { return static_cast<QLineEdit*>(window->control(kDateEntry)->widget()); }
  std::string highlightedName() { return highlighted(appointments, 2); }

  runtime::Window* window = nullptr;
  runtime::ListControl* appointments = nullptr;
};

TEST_F(BrowseTmTest, OpensAtTheStartOfTheLastNameOrderAndShowsTheHighlightedDate) {
  fillSample(kContacts);
  std::vector<std::string> names;
  // Read before open(), because forEachInKeyOrder opens and closes the file itself and expects no
  // browse to hold it.
  forEachInKeyOrder(data::ASS_BY_LAST_NAME, [&] { names.push_back(trimmed(data::ASS_LAST_NAME.get())); });
  ASSERT_EQ(names.size(), sample::SampleCounts::forContacts(kContacts).appointments);
  open();
  const std::size_t rows = appointments->page()->rowCount();
  ASSERT_GT(rows, 2u);
  // The page must equal the beginning of the whole key order, for as many rows as the list happens
  // to show.
  EXPECT_EQ(column(appointments, 2), std::vector<std::string>(names.begin(), names.begin() + static_cast<long>(rows)));
  EXPECT_EQ(appointments->highlight(), 1);
  EXPECT_EQ(appointments->thumb(), 50);
  EXPECT_EQ(window->topWidget()->windowTitle(), "Browse Records");
  EXPECT_FALSE(window->control(kSelect)->widget()->isVisible());
  EXPECT_TRUE(appointments->hasFocus());  // the date entry only shows

  key(appointments, Qt::Key_Down);
  key(appointments, Qt::Key_Down);
  // Rows count from 1, so after two presses the highlight is on row 3. The cell holds the plain
  // number, and the entry must show the same date as formatted text.
  const std::int32_t date = std::get<std::int32_t>(appointments->page()->row(3)->cells.at(0));
  EXPECT_EQ(dateEntry()->text().toStdString(), runtime::formatDate(date, runtime::DateForm::FullYear));
  EXPECT_TRUE(dateEntry()->isReadOnly());
}

TEST_F(BrowseTmTest, AppointmentsOfOneLastNameComeInStoredOrderWhateverTheirDates) {
  fillSample(kContacts);
  // The plain last name with the most appointments, and their dates in the
  // order the sample stored them.
  const sample::SampleContent content(kContacts, 1);
  // The appointments are visited by rising index, so each name's vector keeps the order in which
  // the sample stored them.
  std::map<std::string, std::vector<std::int32_t>> datesByName;
  for (std::uint32_t i = 0; i < content.counts().appointments; ++i) {
    const sample::Appointment a = content.appointment(i);
    datesByName[upper(a.lastName)].push_back(a.date);
  }
  std::string name;
  for (const auto& [candidate, dates] : datesByName) {
    // Only names made of the letters A to Z qualify, since the name is typed letter by letter
    // below.
    const bool letters = std::all_of(candidate.begin(), candidate.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    // The empty test comes first so that datesByName is not asked for an empty name, which would
    // add an entry to the map. On equal counts the alphabetically earlier name stays.
    if (letters && (name.empty() || dates.size() > datesByName[name].size())) name = candidate;
  }
  const std::vector<std::int32_t>& stored = datesByName[name];
  ASSERT_GE(stored.size(), 3u);
  ASSERT_FALSE(std::is_sorted(stored.begin(), stored.end()));  // the case is worth testing

  open();
  // Four rows more than the name has appointments, to give the whole run room on one page.
  showRows(appointments, static_cast<int>(stored.size()) + 4);
  // Typed in small letters, so the search also has to ignore case.
  for (char c : name) type(appointments, static_cast<char>(c - 'A' + 'a'));
  ASSERT_EQ(upper(highlightedName()), name);
  std::vector<std::int32_t> shown;
  // Collects dates from the highlighted row down until the name changes. If the locator stopped at
  // a later appointment of that name, the list would come out too short and the comparison would
  // fail.
  for (std::size_t n = static_cast<std::size_t>(appointments->highlight()); n <= appointments->page()->rowCount(); ++n) {
    const runtime::ListRow& row = *appointments->page()->row(n);
    if (upper(std::get<std::string>(row.cells.at(2))) != name) break;
    shown.push_back(std::get<std::int32_t>(row.cells.at(0)));
  }
  EXPECT_EQ(shown, stored);
}

TEST_F(BrowseTmTest, TheLocatorSearchesByLastNameAndOnlyTheHighlightMoves) {
  fillSample(kContacts);
  // Works out the expected names from the file itself. The lambda opens and closes the file, so
  // its results are gathered before the browse is opened.
  auto first = [](const std::string& text) { return firstAtOrAfter(data::ASS_BY_LAST_NAME, data::ASS_LAST_NAME, text); };
  const std::vector<std::pair<Qt::Key, std::string>> steps = {
      {Qt::Key_B, first("B")}, {Qt::Key_R, first("BR")}, {Qt::Key_Backspace, first("B")}, {Qt::Key_E, first("BE")}};
  const std::string afterScroll = first("M");
  open();
  showRows(appointments, 5);
  key(appointments, Qt::Key_Home);
  const std::string firstDate = dateEntry()->text().toStdString();
  key(appointments, Qt::Key_Space);  // a search cannot begin with a blank
  EXPECT_EQ(appointments->highlight(), 1);
  EXPECT_EQ(dateEntry()->text().toStdString(), firstDate);

  // The search text runs "b", "br", "b", "be", matching the four names looked up above.
  for (const auto& [k, expected] : steps) {
    key(appointments, k);
    EXPECT_EQ(highlightedName(), expected) << QTest::toString(k);
    // No control shows the text: the entry shows the highlighted date.
    const std::int32_t date = std::get<std::int32_t>(appointments->page()->row(appointments->highlight())->cells.at(0));
    EXPECT_EQ(dateEntry()->text().toStdString(), runtime::formatDate(date, runtime::DateForm::FullYear));
  }
  // After a scroll the next character starts a search of its own.
  key(appointments, Qt::Key_PageDown);
  // The search must be for "m" alone; with the old text kept it would be for "bem".
  key(appointments, Qt::Key_M);
  EXPECT_EQ(highlightedName(), afterScroll);
}

TEST_F(BrowseTmTest, EveryActionRebuildsThePageFromItsFirstRow) {
  const std::int32_t day = runtime::makeDate(3, 4, 2026);
  for (const char* name : {"Adams", "Baker", "Cole", "Dunn"}) addAppointment(name, day);
  TestForm form;
  // A cancelled form writes nothing, so whatever changes on the page comes from reading it again.
  form.response = call::kCancelled;
  runtime::calledProcedures().UPDATE_TM = formFor(data::ASSOC, form);
  open();
  // Another thread adds an appointment inside the page.
  data::clearRecord(data::ASSOC);
  data::ASS_LAST_NAME.set("Bell");
  statements::Add(data::ASSOC);
  ASSERT_EQ(zdb::lastErrorCode(), 0);
  key(appointments, Qt::Key_Down);
  // Moving the highlight inside the page reads no new rows, so Bell is in the file but not yet in
  // the list.
  ASSERT_EQ(column(appointments, 2), (std::vector<std::string>{"Adams", "Baker", "Cole", "Dunn"}));

  click(window, kChange);  // cancelled, yet the page is read again
  EXPECT_EQ(form.requestSeen, call::kChange);
  EXPECT_EQ(column(appointments, 2), (std::vector<std::string>{"Adams", "Baker", "Bell", "Cole", "Dunn"}));
  // Bell enters as row 3, below the highlight, so row 2 is still Baker.
  EXPECT_EQ(appointments->highlight(), 2);
}

TEST_F(BrowseTmTest, RecordButtonsWaitForTheAppointmentForm) {
  addAppointment("Adams", runtime::makeDate(1, 2, 2026));
  open();
  for (int field : {kInsert, kChange, kDelete}) EXPECT_FALSE(enabled(window, field)) << field;
  key(appointments, Qt::Key_Insert);  // the key reaches no form either
  EXPECT_EQ(appointments->page()->rowCount(), 1u);

  TestForm form;
  form.edit = [] { data::ASS_LAST_NAME.set("Baker"); };
  runtime::calledProcedures().UPDATE_TM = formFor(data::ASSOC, form);
  // The form was supplied after the window opened; the focus event lets the browse notice it and
  // enable its buttons.
  window->post(runtime::event::kGainFocus);
  settle();
  for (int field : {kInsert, kChange, kDelete}) EXPECT_TRUE(enabled(window, field)) << field;
  key(appointments, Qt::Key_Insert);
  EXPECT_EQ(form.requestSeen, call::kInsert);
  // After an insertion the highlight is on the new record, not on Adams, where it was before.
  EXPECT_EQ(highlightedName(), "Baker");
}

TEST_F(BrowseTmTest, TwoCopiesFromTheMenuEachRefreshWhenTheyRegainTheFocus) {
  addAppointment("Cole", runtime::makeDate(1, 2, 2026));
  const auto [first, second] = twoCopies(-13, "&View Appointments", kLabel);
  ASSERT_TRUE(first && second);
  // Each copy runs on a thread of its own and opens the file for itself, hence the use count of 2.
  EXPECT_NE(first->thread(), second->thread());
  EXPECT_EQ(data::ASSOC.useCount, 2);

  TestForm form;
  form.edit = [] { data::ASS_LAST_NAME.set("Adams"); };
  runtime::calledProcedures().UPDATE_TM = formFor(data::ASSOC, form);
  activate(first);
  click(first, kInsert);
  EXPECT_EQ(column(list(first, kList), 2), (std::vector<std::string>{"Adams", "Cole"}));
  // The second copy keeps its old page until it regains the focus below.
  EXPECT_EQ(column(list(second, kList), 2), (std::vector<std::string>{"Cole"}));

  activate(second);
  EXPECT_EQ(column(list(second, kList), 2), (std::vector<std::string>{"Adams", "Cole"}));

  click(second, kClose);
  // Closing one copy gives back its own use of the file and leaves the other's open.
  EXPECT_EQ(data::ASSOC.useCount, 1);
}

}  // namespace
