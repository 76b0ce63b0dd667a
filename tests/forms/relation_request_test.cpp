// A relation from start to end as a user makes it, from the names browse's
// Special Days tab: Add opens the relation form with the contact's names and
// relationship, a calendar day is dragged onto the Birthday and another onto
// the Date; entering the Special Days entry opens the lookup list, which,
// closed, leaves the focus on the entry and does not come back; its Add
// opens the list again, where the user adds, renames and deletes special
// days through their form and selects one; OK saves and the tab's list shows
// it. Change and Delete reach the same form.
#include "data/relations.h"
#include "data/specials_days.h"
#include "browse/sday_browse.h"
#include "forms/sday_window.h"
#include "forms/update_rel_window.h"
#include "runtime/date_time.h"
#include "tests/forms/bug_reports.h"
#include "tests/forms/names_browse_tabs.h"
#include "zdb/table_check.h"

namespace {

using namespace formtest;
namespace rel = forms::update_rel;

constexpr char kFormLabel[] = "UPDATE_REL$FORMWINDOW";
constexpr char kLookupLabel[] = "SDAY_BROWSE$BROWSEWINDOW";
constexpr char kSdayLabel[] = "SDAY$FORMWINDOW";
const QPoint kGridOrigin(57, 119);

class RelationRequest : public NamesBrowseTab {
 protected:
  void SetUp() override {
    ASSERT_EQ(addSpecialDay("Birthday"), 0);
    ASSERT_EQ(addSpecialDay("Graduation"), 0);
    openOnTab(2, browse_names::kSpecialDaysList);
  }
  void TearDown() override {
    NamesBrowseTab::TearDown();
    EXPECT_EQ(data::RELATIONS.useCount, 0);
    EXPECT_EQ(data::Specials_Days.useCount, 0);
  }

  std::vector<std::pair<std::int32_t, std::string>> listed() const {
    std::vector<std::pair<std::int32_t, std::string>> shown;
    for (const auto& [date, name] : rows<std::int32_t, std::string>()) shown.emplace_back(date, trimmed(name));
    return shown;
  }

  static runtime::Window* lookupOpened() {
    if (!pumpUntil([] { return openWindow(kLookupLabel) != nullptr; })) return nullptr;
    pump();
    return openWindow(kLookupLabel);
  }
  std::vector<std::string> dayNames() const {
    std::vector<std::string> names;
    for (std::size_t n = 1; n <= days->page()->rowCount(); ++n)
      names.push_back(trimmed(std::get<std::string>(days->page()->row(n)->cells.at(0))));
    return names;
  }
  std::string highlightedDay() const {
    return days->highlight() == 0 ? std::string() : dayNames().at(static_cast<std::size_t>(days->highlight() - 1));
  }

  runtime::ListControl* days = nullptr;  // the lookup list's, while it is open
};

TEST_F(RelationRequest, AddedWithCalendarDaysThenChangedAndDeleted) {
  runtime::Window* form = pressForForm(browse_names::kSpecialDaysAdd, kFormLabel);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->text(rel::kLastName), "Carter");
  EXPECT_EQ(form->text(rel::kFirstName), "Cy");
  EXPECT_EQ(form->text(rel::kRelation), "Brother");
  dragDay(*form, kGridOrigin, 3, rel::kBirthday);
  dragDay(*form, kGridOrigin, 20, rel::kAnniversary);

  // Entering the Special Days entry opens the lookup list; closed, it does
  // not come back by itself and the entry has the focus again.
  QTest::mouseClick(widgetOf(*form, rel::kSpecialDay), Qt::LeftButton);
  runtime::Window* lookup = lookupOpened();
  ASSERT_NE(lookup, nullptr);
  click(*lookup, sday_browse::kClose);
  ASSERT_TRUE(pumpUntil([] { return openWindow(kLookupLabel) == nullptr; }));
  pump();
  EXPECT_EQ(focusedField(*form), rel::kSpecialDay);
  EXPECT_EQ(QApplication::focusWidget(), widgetOf(*form, rel::kSpecialDay));
  EXPECT_EQ(openWindow(kLookupLabel), nullptr);
  EXPECT_EQ(form->text(rel::kSpecialDay), "");

  // Add opens it again; there the user adds a special day, renames it,
  // deletes another and selects the renamed one, each found in the list.
  click(*form, rel::kAddSpecialDay);
  lookup = lookupOpened();
  ASSERT_NE(lookup, nullptr);
  days = runtime::listControl(*lookup, sday_browse::kList);
  EXPECT_EQ(dayNames(), (std::vector<std::string>{"Birthday", "Graduation"}));
  runtime::Window* sday = formAfter([&] { click(*lookup, sday_browse::kInsert); }, kSdayLabel);
  ASSERT_NE(sday, nullptr);
  QTest::keyClicks(widgetOf(*sday, forms::sday::kSpecialDay), "Christening");
  saveAndClose(*sday, forms::sday::kOk);
  EXPECT_EQ(dayNames(), (std::vector<std::string>{"Birthday", "Christening", "Graduation"}));
  EXPECT_EQ(highlightedDay(), "Christening");

  sday = formAfter([&] { QTest::keyClick(days, Qt::Key_Return, Qt::ControlModifier); }, kSdayLabel);
  ASSERT_NE(sday, nullptr);
  EXPECT_EQ(sday->text(forms::sday::kSpecialDay), "Christening");
  replaceText(*sday, forms::sday::kSpecialDay, "Confirmation");
  saveAndClose(*sday, forms::sday::kOk);
  EXPECT_EQ(dayNames(), (std::vector<std::string>{"Birthday", "Confirmation", "Graduation"}));
  EXPECT_EQ(highlightedDay(), "Confirmation");

  QTest::keyClick(days, Qt::Key_G);
  pump();
  ASSERT_EQ(highlightedDay(), "Graduation");
  QTest::keyClick(days, Qt::Key_Delete);
  ASSERT_TRUE(answer(QStringLiteral("Confirm Delete"), QMessageBox::Ok));
  pump();
  EXPECT_EQ(dayNames(), (std::vector<std::string>{"Birthday", "Confirmation"}));

  QTest::keyClick(days, Qt::Key_C);
  pump();
  ASSERT_EQ(highlightedDay(), "Confirmation");
  QTest::keyClick(days, Qt::Key_Return);  // Select is the default button
  ASSERT_TRUE(pumpUntil([] { return openWindow(kLookupLabel) == nullptr; }));
  pump();
  days = nullptr;
  EXPECT_EQ(form->text(rel::kSpecialDay), "Confirmation");
  EXPECT_EQ(focusedField(*form), rel::kAddSpecialDay);  // where the user left it
  EXPECT_EQ(CallRequest, 0);
  EXPECT_EQ(storedSpecialDays(), (std::vector<std::string>{"Birthday", "Confirmation"}));
  saveAndClose(*form, rel::kOk);

  const runtime::DateParts today = runtime::dateParts(runtime::today());
  const std::int32_t third = runtime::makeDate(3, today.month, today.year);
  const std::int32_t twentieth = runtime::makeDate(20, today.month, today.year);
  using Row = std::pair<std::int32_t, std::string>;
  EXPECT_EQ(listed(), std::vector<Row>{Row(twentieth, "Confirmation")});
  {
    OpenFile use(data::RELATIONS);
    data::REL_LAST_NAME.set("Carter");
    statements::GetByKey(data::RELATIONS, data::REL_BY_LAST_NAME);
    ASSERT_EQ(zdb::lastErrorCode(), 0);
    EXPECT_EQ(data::REL_BIRTHDAY.get(), third);
    EXPECT_EQ(trimmed(data::REL_FIRST_NAME.get()), "Cy");
    EXPECT_EQ(trimmed(data::REL_RELATION.get()), "Brother");
  }

  form = pressForForm(browse_names::kSpecialDaysChange, kFormLabel);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->text(rel::kSpecialDay), "Confirmation");
  replaceText(*form, rel::kSpecialDay, "Anniversary");  // a known name: no lookup on the way
  saveAndClose(*form, rel::kOk);
  EXPECT_EQ(listed(), std::vector<Row>{Row(twentieth, "Anniversary")});

  click(*browse, browse_names::kSpecialDaysDelete);
  ASSERT_TRUE(answer(QStringLiteral("Confirm Delete"), QMessageBox::Ok));
  pump();
  EXPECT_TRUE(listed().empty());
  EXPECT_EQ(boxes.captions(), QStringList({"Confirm Delete", "Confirm Delete"}));
  EXPECT_EQ(zdb::checkZdbFile("REL.DAT"), std::vector<std::string>{});
  EXPECT_EQ(zdb::checkZdbFile("sdays.dat"), std::vector<std::string>{});
}

}  // namespace
