// The relation form on real files: the contact's names and relationship
// carried into the record (also into one changed while another contact is
// current), the calendar's day dropped on each date entry, and the special-day
// lookup through a selection list that answers as the test asks: opened or
// not when the Special Days entry is entered, always by Add, and its answer
// kept apart from the form's own response.
#include "forms/update_rel.h"

#include "data/relations.h"
#include "data/specials_days.h"
#include "data/zorb.h"
#include "forms/update_rel_window.h"
#include "runtime/called_procedures.h"
#include "runtime/click_region.h"
#include "runtime/date_time.h"
#include "runtime/message_box.h"
#include "tests/forms/contacts.h"
#include "tests/support/drag_and_drop.h"

namespace {

using namespace formtest;
using namespace forms::update_rel;

constexpr char kLabel[] = "UPDATE_REL$FORMWINDOW";
const QString kSaveChanges = QStringLiteral("Update Cancelled");

// The selection list of special days, played by the test: it takes the
// request over and answers with `chosen` (response 1) or cancels.
struct SelectionList {
  int calls = 0;
  std::int32_t requestSeen = -1;
  std::string nameSeen;  // SPE:S_DAY as the form left it
  std::string chosen;    // empty: the user cancels the list
  bool showsABox = false;  // a window of its own, over the form, before it answers
};

struct StoredRelation {
  std::string lastName, firstName, relation, specialDay;
  std::int32_t birthday, anniversary;
};

std::vector<StoredRelation> storedRelations() {
  OpenFile use(data::RELATIONS);
  std::vector<StoredRelation> found;
  statements::SetKeyAt(data::RELATIONS, data::REL_BY_RELATION);
  for (statements::Next(data::RELATIONS); zdb::lastErrorCode() == 0; statements::Next(data::RELATIONS)) {
    found.push_back({trimmed(data::REL_LAST_NAME.get()), trimmed(data::REL_FIRST_NAME.get()),
                     trimmed(data::REL_RELATION.get()), trimmed(data::REL_OTHER2.get()), data::REL_BIRTHDAY.get(),
                     data::REL_ANNIVERSARY.get()});
  }
  return found;
}

class RelationFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    putContactInBuffers({"Carter", "Cy", "", ""});
    data::ZOR_RELATIONSHIP.set("Brother");
    data::clearRecord(data::RELATIONS);
    data::clearMemos(data::RELATIONS);
    runtime::calledProcedures().SDAY_BROWSE = [this]() -> QCoro::Task<void> {
      call::Call call = call::takeOverRequest();
      ++list.calls;
      list.requestSeen = call.request;
      list.nameSeen = trimmed(data::SPE_S_DAY.get());
      if (list.showsABox) co_await runtime::message(QStringLiteral("Choosing"), QStringLiteral("Special Days"));
      if (!list.chosen.empty()) data::SPE_S_DAY.set(list.chosen);
      call.response = list.chosen.empty() ? call::kCancelled : call::kCompleted;
      call::storeResponse(call);
      co_return;
    };
    OpenFile use(data::Specials_Days);
    data::clearRecord(data::Specials_Days);
    data::SPE_S_DAY.set("Wedding");
    statements::Add(data::Specials_Days);
    ASSERT_EQ(zdb::lastErrorCode(), 0);
  }
  void TearDown() override {
    runtime::calledProcedures() = {};
    EXPECT_EQ(data::RELATIONS.useCount, 0) << "the form must leave its files";
    EXPECT_EQ(data::Specials_Days.useCount, 0);
  }

  runtime::Window* openForm(std::int32_t request) {
    startForm(run, request, UPDATE_REL);
    return waitForWindow(kLabel, run);
  }
  bool finished() { return pumpUntil([this] { return run.done; }); }

  // Tabs from the Birthday entry into the Special Days entry.
  static void tabIntoSpecialDay(runtime::Window& window) {
    window.select(kBirthday);
    // Under a real X server the focus arrives once the window is active.
    EXPECT_TRUE(pumpUntil([&] { return widgetOf(window, kBirthday)->hasFocus(); }));
    QTest::keyClick(widgetOf(window, kBirthday), Qt::Key_Tab);
    pump();
  }

  static void dragDayOnto(runtime::Window& window, int field) {
    QWidget* grid = nullptr;
    for (QObject* child : window.surface()->children())
      if (auto* region = dynamic_cast<runtime::ClickRegion*>(child)) grid = region;
    ASSERT_NE(grid, nullptr);
    testing_gui::dragAndDrop(grid, grid->rect().center(), widgetOf(window, field));
    pump();
  }

  void cancelWithoutSaving(runtime::Window& window) {
    click(window, kCancel);
    ASSERT_TRUE(answer(kSaveChanges, QMessageBox::No));
    ASSERT_TRUE(finished());
  }

  DataDirectory directory;
  BoxWatcher boxes;
  FormRun run;
  SelectionList list;
};

TEST_F(RelationFormTest, ChangeTakesTheNamesOfTheContactCurrentNow) {
  {
    OpenFile use(data::RELATIONS);
    data::REL_LAST_NAME.set("Old");
    data::REL_FIRST_NAME.set("Name");
    data::REL_RELATION.set("Aunt");
    data::REL_OTHER2.set("Wedding");
    statements::Add(data::RELATIONS);
    ASSERT_EQ(zdb::lastErrorCode(), 0);
  }
  OpenFile use(data::RELATIONS);  // the browse keeps the file open around its forms
  data::REL_LAST_NAME.set("Old");
  statements::GetByKey(data::RELATIONS, data::REL_BY_LAST_NAME);
  ASSERT_EQ(zdb::lastErrorCode(), 0);

  runtime::Window* window = openForm(call::kChange);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->text(kLastName), "Carter");
  EXPECT_EQ(window->text(kFirstName), "Cy");
  EXPECT_EQ(window->text(kRelation), "Brother");
  EXPECT_EQ(focusedField(*window), kLastName);
  click(*window, kOk);
  ASSERT_TRUE(finished());
  EXPECT_EQ(run.response, call::kCompleted);
  const std::vector<StoredRelation> stored = storedRelations();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].lastName, "Carter");
  EXPECT_EQ(stored[0].firstName, "Cy");
  EXPECT_EQ(stored[0].relation, "Brother");
  EXPECT_EQ(stored[0].specialDay, "Wedding");
  EXPECT_EQ(list.calls, 0);
}

TEST_F(RelationFormTest, TheDayDropsOnTheDateEntryItLandsOnOnly) {
  runtime::Window* window = openForm(call::kInsert);
  ASSERT_NE(window, nullptr);
  const std::int32_t today = runtime::today();

  dragDayOnto(*window, kLastName);
  EXPECT_EQ(window->text(kLastName), "Carter");
  EXPECT_EQ(data::REL_BIRTHDAY.get(), 0);
  EXPECT_EQ(data::REL_ANNIVERSARY.get(), 0);

  dragDayOnto(*window, kBirthday);
  EXPECT_EQ(data::REL_BIRTHDAY.get(), today);
  EXPECT_EQ(data::REL_ANNIVERSARY.get(), 0);
  EXPECT_EQ(focusedField(*window), kBirthday);

  click(*window, kNextYear);
  dragDayOnto(*window, kAnniversary);
  const runtime::DateParts parts = runtime::dateParts(today);
  const std::int32_t nextYear = runtime::makeDate(parts.day == 29 && parts.month == 2 ? 28 : parts.day, parts.month,
                                                  parts.year + 1);
  EXPECT_EQ(data::REL_ANNIVERSARY.get(), nextYear);
  EXPECT_EQ(data::REL_BIRTHDAY.get(), today);
  EXPECT_EQ(focusedField(*window), kAnniversary);
  EXPECT_EQ(list.calls, 0);

  click(*window, kOk);
  ASSERT_TRUE(finished());
  EXPECT_EQ(run.response, call::kCompleted);
  ASSERT_EQ(storedRelations().size(), 1u);
  EXPECT_EQ(storedRelations()[0].birthday, today);
  EXPECT_EQ(storedRelations()[0].anniversary, nextYear);
}

struct Lookup {
  const char* typed;  // the name in the record when the entry is entered
  bool opensTheList;
};

class EnteringTheSpecialDay : public RelationFormTest, public ::testing::WithParamInterface<Lookup> {};

TEST_P(EnteringTheSpecialDay, OpensTheListOnlyForANameNoSpecialDayHas) {
  data::REL_OTHER2.set(GetParam().typed);
  runtime::Window* window = openForm(call::kInsert);
  ASSERT_NE(window, nullptr);
  list.chosen = "Wedding";
  tabIntoSpecialDay(*window);
  EXPECT_EQ(focusedField(*window), kSpecialDay);
  EXPECT_EQ(list.calls, GetParam().opensTheList ? 1 : 0);
  if (GetParam().opensTheList) {
    EXPECT_EQ(list.requestSeen, call::kSelect);
    EXPECT_EQ(list.nameSeen, GetParam().typed);
  }
  EXPECT_EQ(window->text(kSpecialDay), "Wedding");
  EXPECT_EQ(CallRequest, 0);
  cancelWithoutSaving(*window);
}

// The form's window becomes active again when the list closes: that is no
// new entering of the Special Days entry, and the list does not come back.
TEST_F(RelationFormTest, ACancelledListDoesNotOpenAgainWhenTheFormIsActiveAgain) {
  runtime::Window* window = openForm(call::kInsert);
  ASSERT_NE(window, nullptr);
  list.showsABox = true;
  tabIntoSpecialDay(*window);
  ASSERT_TRUE(answer(QStringLiteral("Special Days"), QMessageBox::Ok));
  pump();
  EXPECT_EQ(list.calls, 1);
  EXPECT_EQ(boxes.captions(), QStringList({"Special Days"}));
  click(*window, kCancel);
  ASSERT_TRUE(answer(kSaveChanges, QMessageBox::No));
  ASSERT_TRUE(finished());
}

INSTANTIATE_TEST_SUITE_P(RelationForm, EnteringTheSpecialDay,
                         ::testing::Values(Lookup{"", true}, Lookup{"Graduation", true}, Lookup{"Wedding", false}));

TEST_F(RelationFormTest, TheListsAnswerIsNotTheFormsResponse) {
  runtime::Window* window = openForm(call::kInsert);
  ASSERT_NE(window, nullptr);
  list.chosen = "Wedding";
  click(*window, kAddSpecialDay);
  ASSERT_EQ(list.calls, 1);
  EXPECT_EQ(window->text(kSpecialDay), "Wedding");

  // The list answered 1; closing still asks, and No saves nothing and reports 2.
  window->topWidget()->close();
  pump();
  ASSERT_TRUE(answer(kSaveChanges, QMessageBox::No));
  ASSERT_TRUE(finished());
  EXPECT_EQ(run.response, call::kCancelled);
  EXPECT_TRUE(storedRelations().empty());
}

TEST_F(RelationFormTest, AddAsksTheListEvenForAKnownNameAndACancelledListChangesNothing) {
  data::REL_OTHER2.set("Wedding");
  runtime::Window* window = openForm(call::kInsert);
  ASSERT_NE(window, nullptr);
  click(*window, kAddSpecialDay);  // the list is cancelled
  EXPECT_EQ(list.calls, 1);
  EXPECT_EQ(list.nameSeen, "Wedding");
  EXPECT_EQ(window->text(kSpecialDay), "Wedding");

  list.chosen = "Graduation";
  click(*window, kAddSpecialDay);
  EXPECT_EQ(list.calls, 2);
  EXPECT_EQ(window->text(kSpecialDay), "Graduation");
  click(*window, kOk);
  ASSERT_TRUE(finished());
  EXPECT_EQ(run.response, call::kCompleted);
  ASSERT_EQ(storedRelations().size(), 1u);
  EXPECT_EQ(storedRelations()[0].specialDay, "Graduation");
}

}  // namespace
