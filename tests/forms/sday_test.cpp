// The special-day form through its slot, as the special-day list calls it,
// on a real file: a special day added, renamed and deleted with the keyboard
// and the form's buttons, and a second special day of a name already stored.
#include "forms/sday.h"

#include "forms/sday_window.h"
#include "runtime/called_procedures.h"
#include "shell/procedures.h"
#include "tests/forms/bug_reports.h"
#include "zdb/table_check.h"

namespace {

using namespace formtest;
using namespace forms::sday;

constexpr char kLabel[] = "SDAY$FORMWINDOW";

class SdayFormTest : public ::testing::Test {
 protected:
  void SetUp() override { registerWorkingProcedures(); }
  void TearDown() override {
    runtime::calledProcedures() = {};
    EXPECT_EQ(data::Specials_Days.useCount, 0) << "the form must leave its file";
    EXPECT_EQ(zdb::checkZdbFile("sdays.dat"), std::vector<std::string>{});
  }

  void start(std::int32_t request) {
    run = {};
    startForm(run, request, runtime::calledProcedures().SDAY);
  }
  runtime::Window* openForm(std::int32_t request) {
    start(request);
    return waitForWindow(kLabel, run);
  }
  bool finished() { return pumpUntil([this] { return run.done; }); }

  DataDirectory directory;
  BoxWatcher boxes;
  FormRun run;
};

TEST_F(SdayFormTest, SpecialDayAddedRenamedAndDeletedAsAUserWorks) {
  data::clearRecord(data::Specials_Days);  // the list clears the buffer for an insert
  runtime::Window* window = openForm(call::kInsert);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->text(0), "Update Records...");
  EXPECT_EQ(run.requestWhileOpen, 0);
  EXPECT_EQ(focusedField(*window), kSpecialDay);
  QTest::keyClicks(widgetOf(*window, kSpecialDay), "Birthday");
  click(*window, kOk);
  ASSERT_TRUE(finished());
  EXPECT_EQ(run.response, call::kCompleted);
  EXPECT_EQ(storedSpecialDays(), std::vector<std::string>{"Birthday"});

  {
    OpenFile use(data::Specials_Days);  // the list keeps its file open around its forms
    ASSERT_TRUE(readSpecialDay("Birthday"));
    window = openForm(call::kChange);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->text(kSpecialDay), "Birthday");
    QWidget* name = widgetOf(*window, kSpecialDay);
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(name, "Name Day");
    QTest::keyClick(name, Qt::Key_Tab);  // on to OK, as a user goes
    pump();
    EXPECT_EQ(focusedField(*window), kOk);
    QTest::keyClick(widgetOf(*window, kOk), Qt::Key_Space);
    ASSERT_TRUE(finished());
    EXPECT_EQ(run.response, call::kCompleted);
  }
  EXPECT_EQ(storedSpecialDays(), std::vector<std::string>{"Name Day"});

  {
    OpenFile use(data::Specials_Days);
    ASSERT_TRUE(readSpecialDay("Name Day"));
    start(call::kDelete);
    ASSERT_TRUE(answer(QStringLiteral("Confirm Delete"), QMessageBox::Ok));
    ASSERT_TRUE(finished());
    EXPECT_EQ(run.response, call::kCompleted);
  }
  EXPECT_EQ(storedSpecialDays(), std::vector<std::string>{});
  EXPECT_EQ(boxes.captions(), QStringList({"Confirm Delete"}));
}

// The file's keys allow duplicates: two kinds of special day may share a
// name, whatever its case.
TEST_F(SdayFormTest, SecondSpecialDayOfAStoredNameIsStoredBesideIt) {
  ASSERT_EQ(addSpecialDay("Birthday"), 0);
  for (const QString& name : {QStringLiteral("Birthday"), QStringLiteral("BIRTHDAY")}) {
    data::clearRecord(data::Specials_Days);
    runtime::Window* window = openForm(call::kInsert);
    ASSERT_NE(window, nullptr);
    typeInto(*window, kSpecialDay, name);
    click(*window, kOk);
    ASSERT_TRUE(finished());
    EXPECT_EQ(run.response, call::kCompleted) << name.toStdString();
  }
  EXPECT_TRUE(boxes.shown.empty()) << boxes.captions().join(", ").toStdString();
  EXPECT_EQ(storedSpecialDays(), (std::vector<std::string>{"Birthday", "Birthday", "BIRTHDAY"}));
}

}  // namespace
