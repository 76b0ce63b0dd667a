// A relation from start to end as a user makes it, from the names browse's
// Special Days tab: Add opens the relation form with the contact's names and
// relationship, a calendar day is dragged onto the Birthday and another onto
// the Date; entering the Special Days entry opens the lookup list, where the
// user adds the special day through its form and selects it; OK saves and
// the tab's list shows it. Change and Delete reach the same form.
#include "data/relations.h"
#include "data/specials_days.h"
#include "browse/sday_browse.h"
#include "forms/sday_window.h"
#include "forms/update_rel_window.h"
#include "runtime/date_time.h"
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
  void SetUp() override { openOnTab(2, browse_names::kSpecialDaysList); }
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
};

TEST_F(RelationRequest, AddedWithCalendarDaysThenChangedAndDeleted) {
  runtime::Window* form = pressForForm(browse_names::kSpecialDaysAdd, kFormLabel);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->text(rel::kLastName), "Carter");
  EXPECT_EQ(form->text(rel::kFirstName), "Cy");
  EXPECT_EQ(form->text(rel::kRelation), "Brother");
  dragDay(*form, kGridOrigin, 3, rel::kBirthday);
  dragDay(*form, kGridOrigin, 20, rel::kAnniversary);

  QTest::mouseClick(widgetOf(*form, rel::kSpecialDay), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([] { return openWindow(kLookupLabel) != nullptr; }));
  pump();
  runtime::Window* lookup = openWindow(kLookupLabel);
  click(*lookup, sday_browse::kInsert);
  ASSERT_TRUE(pumpUntil([] { return openWindow(kSdayLabel) != nullptr; }));
  pump();
  runtime::Window* sday = openWindow(kSdayLabel);
  replaceText(*sday, forms::sday::kSpecialDay, "Wedding");
  saveAndClose(*sday, forms::sday::kOk);
  click(*lookup, sday_browse::kSelect);
  ASSERT_TRUE(pumpUntil([] { return openWindow(kLookupLabel) == nullptr; }));
  pump();
  EXPECT_EQ(form->text(rel::kSpecialDay), "Wedding");
  saveAndClose(*form, rel::kOk);

  const runtime::DateParts today = runtime::dateParts(runtime::today());
  const std::int32_t third = runtime::makeDate(3, today.month, today.year);
  const std::int32_t twentieth = runtime::makeDate(20, today.month, today.year);
  using Row = std::pair<std::int32_t, std::string>;
  EXPECT_EQ(listed(), std::vector<Row>{Row(twentieth, "Wedding")});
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
  EXPECT_EQ(form->text(rel::kSpecialDay), "Wedding");
  replaceText(*form, rel::kSpecialDay, "Anniversary");
  saveAndClose(*form, rel::kOk);
  EXPECT_EQ(listed(), std::vector<Row>{Row(twentieth, "Anniversary")});

  click(*browse, browse_names::kSpecialDaysDelete);
  ASSERT_TRUE(answer(QStringLiteral("Confirm Delete"), QMessageBox::Ok));
  pump();
  EXPECT_TRUE(listed().empty());
  EXPECT_EQ(boxes.captions(), QStringList({"Confirm Delete"}));
  EXPECT_EQ(zdb::checkZdbFile("REL.DAT"), std::vector<std::string>{});
}

}  // namespace
