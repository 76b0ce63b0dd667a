// The appointment form on real files: the contact's last name carried into
// a new appointment while a changed one keeps its own, the calendar's day
// dragged onto the date entry and onto entries that take no drop, a typed
// date or time that cannot be read, and the title within the window.
#include "forms/update_tm.h"

#include <QLineEdit>

#include "data/assoc.h"
#include "data/zorb.h"
#include "forms/update_tm_window.h"
#include "runtime/click_region.h"
#include "runtime/date_time.h"
#include "runtime/date_time_text.h"
#include "tests/forms/contacts.h"
#include "tests/support/drag_and_drop.h"

namespace {

using namespace formtest;
using namespace forms::update_tm;

constexpr char kLabel[] = "UPDATE_TM$FORMWINDOW";
const QString kSaveChanges = QStringLiteral("Update Cancelled");

class AppointmentFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    putContactInBuffers({"Carter", "Cy", "", ""});
    data::clearRecord(data::ASSOC);
    data::clearMemos(data::ASSOC);
  }
  void TearDown() override { EXPECT_EQ(data::ASSOC.useCount, 0) << "the form must leave its file"; }

  runtime::Window* openInsert() {
    startForm(run, call::kInsert, UPDATE_TM);
    return waitForWindow(kLabel, run);
  }
  bool finished() { return pumpUntil([this] { return run.done; }); }

  // The calendar's grid: the one click region of the window.
  static QWidget* region(runtime::Window& window) {
    for (QObject* child : window.surface()->children())
      if (auto* region = dynamic_cast<runtime::ClickRegion*>(child)) return region;
    return nullptr;
  }

  // Clicks day `day` of the month the calendar opened on (today's).
  static void clickDay(runtime::Window& window, int day) {
    const runtime::DateParts today = runtime::dateParts(runtime::today());
    const int k = runtime::makeDate(1, today.month, today.year) % 7 + day;
    const QPoint middle(120 + 10 * ((k - 1) % 7) + 5, 35 + 8 * ((k - 1) / 7) + 4);
    QWidget* grid = region(window);
    QTest::mouseClick(grid, Qt::LeftButton, {}, runtime::DialogUnits(window.surface()->font()).toPixels(middle) - grid->pos());
    pump();
  }

  static void dragDayOnto(runtime::Window& window, int field) {
    testing_gui::dragAndDrop(region(window), region(window)->rect().center(), widgetOf(window, field));
    pump();
  }

  DataDirectory directory;
  BoxWatcher boxes;
  FormRun run;
};

TEST_F(AppointmentFormTest, CarriesTheContactsLastNameIntoTheAppointment) {
  data::ASS_LAST_NAME.set("Somebody Else");
  runtime::Window* window = openInsert();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(trimmed(data::ASS_LAST_NAME.get()), "Carter");
  EXPECT_EQ(window->text(kLastName), "Carter");
  EXPECT_EQ(focusedField(*window), kDate);

  click(*window, kCancel);  // the carried name differs from what the caller left
  ASSERT_TRUE(answer(kSaveChanges, QMessageBox::No));
  ASSERT_TRUE(finished());
  EXPECT_EQ(run.response, call::kCancelled);
  EXPECT_EQ(recordCount(data::ASSOC), 0);
}

// The title's font is not installed here: its stand-in keeps the text
// within the window.
TEST_F(AppointmentFormTest, TheTitleFitsTheWindow) {
  runtime::Window* window = openInsert();
  ASSERT_NE(window, nullptr);
  QWidget* title = widgetOf(*window, 1);
  EXPECT_EQ(title->font().families().value(0), "Rockwell Extra Bold");
  EXPECT_LE(title->geometry().left() + title->sizeHint().width(), window->surface()->width());
  click(*window, kCancel);
  ASSERT_TRUE(answer(kSaveChanges, QMessageBox::No));  // the contact's name came in
  ASSERT_TRUE(finished());
}

// The appointments browse calls the form too, while the zorb buffer holds
// whatever another window left there: a change keeps the appointment's person.
TEST_F(AppointmentFormTest, AChangeKeepsTheAppointmentsOwnLastName) {
  {
    OpenFile use(data::ASSOC);
    data::ASS_LAST_NAME.set("Dunn");
    statements::Add(data::ASSOC);
    ASSERT_EQ(zdb::lastErrorCode(), 0);
    data::ZOR_LAST_NAME.set("ca");  // a names browse's locator text
    startForm(run, call::kChange, UPDATE_TM);
    runtime::Window* window = waitForWindow(kLabel, run);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->text(kLastName), "Dunn");
    retype(*window, kTime, "4:15pm");
    click(*window, kOk);
    ASSERT_TRUE(finished());
  }
  EXPECT_EQ(run.response, call::kCompleted);
  EXPECT_EQ(recordCount(data::ASSOC), 1);
  OpenFile use(data::ASSOC);
  statements::SetKey(data::ASSOC, data::ASS_BY_LAST_NAME);
  statements::Next(data::ASSOC);
  ASSERT_EQ(zdb::lastErrorCode(), 0);
  EXPECT_EQ(trimmed(data::ASS_LAST_NAME.get()), "Dunn");
  EXPECT_EQ(data::ASS_MEETT.get(), runtime::makeTime(16, 15, 0, 0));
}

TEST_F(AppointmentFormTest, TheChosenDayDropsOnTheDateEntryOnly) {
  data::ASS_MEETT.set(runtime::makeTime(9, 30, 0, 0));
  runtime::Window* window = openInsert();
  ASSERT_NE(window, nullptr);
  const runtime::DateParts today = runtime::dateParts(runtime::today());
  clickDay(*window, 1);
  EXPECT_EQ(data::ASS_MEETD.get(), 0) << "a click only chooses the day";

  dragDayOnto(*window, kTime);
  dragDayOnto(*window, kLastName);
  EXPECT_EQ(data::ASS_MEETT.get(), runtime::makeTime(9, 30, 0, 0));
  EXPECT_EQ(window->text(kTime), "9:30AM");
  EXPECT_EQ(window->text(kLastName), "Carter");
  EXPECT_EQ(data::ASS_MEETD.get(), 0);

  dragDayOnto(*window, kDate);
  const std::int32_t first = runtime::makeDate(1, today.month, today.year);
  EXPECT_EQ(data::ASS_MEETD.get(), first);
  EXPECT_EQ(window->text(kDate).toStdString(), runtime::formatDate(first, runtime::DateForm::FullYear));
  EXPECT_EQ(focusedField(*window), kDate);

  click(*window, kOk);
  ASSERT_TRUE(finished());
  EXPECT_EQ(run.response, call::kCompleted);
  EXPECT_EQ(recordCount(data::ASSOC), 1);
}

TEST_F(AppointmentFormTest, ADateOrTimeThatCannotBeReadIsRefusedAndNothingStored) {
  for (const auto& [field, typed] : {std::pair{kDate, "13/45/2020"}, std::pair{kTime, "25:10"}}) {
    FormRun attempt;
    startForm(attempt, call::kInsert, UPDATE_TM);
    runtime::Window* window = waitForWindow(kLabel, attempt);
    ASSERT_NE(window, nullptr);
    typeInto(*window, field, typed);
    click(*window, kOk);
    EXPECT_FALSE(window->message().isEmpty()) << typed;
    EXPECT_EQ(focusedField(*window), field);
    EXPECT_EQ(openWindow(kLabel), window) << "the form stays open";
    EXPECT_EQ(data::ASS_MEETD.get(), 0);
    EXPECT_EQ(data::ASS_MEETT.get(), 0);

    click(*window, kCancel);
    ASSERT_TRUE(answer(kSaveChanges, QMessageBox::No));
    ASSERT_TRUE(pumpUntil([&] { return attempt.done; }));
    EXPECT_EQ(attempt.response, call::kCancelled);
  }
  EXPECT_EQ(recordCount(data::ASSOC), 0);
}

}  // namespace
