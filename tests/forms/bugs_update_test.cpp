// The bug-report form through its slot, as the bug browse calls it, on a
// real file: a report added, changed and deleted with the keyboard, an
// authorization number another report has, the date entry beside its
// neighbour, and the PRINT button, whose report reads the whole file through
// the buffers the form is editing.
#include "forms/bugs_update.h"

#include <QLineEdit>

#include "data/file_use.h"
#include "forms/bugs_update_window.h"
#include "runtime/called_procedures.h"
#include "shell/procedures.h"
#include "tests/forms/bug_reports.h"
#include "tests/forms/contacts.h"
#include "zdb/table_check.h"

namespace {

using namespace formtest;
using namespace forms::bugs_update;

constexpr char kLabel[] = "BUGS_UPDATE$FORMWINDOW";
const QString kDuplicateKey = QStringLiteral("Duplicate Key Error");
const QString kSaveChanges = QStringLiteral("Update Cancelled");

class BugsFormTest : public ::testing::Test {
 protected:
  void SetUp() override { registerWorkingProcedures(); }
  void TearDown() override {
    runtime::calledProcedures() = {};
    EXPECT_EQ(data::bug_report.useCount, 0) << "the form must leave its file";
    EXPECT_EQ(zdb::checkZdbFile("wzorb60.bug"), std::vector<std::string>{});
  }

  void start(std::int32_t request) {
    run = {};
    startForm(run, request, runtime::calledProcedures().BUGS_UPDATE);
  }
  runtime::Window* openForm(std::int32_t request) {
    start(request);
    return waitForWindow(kLabel, run);
  }
  // The browse clears the record and both memos for an insert.
  runtime::Window* openInsert() {
    putBugInBuffers({});
    return openForm(call::kInsert);
  }
  bool finished() { return pumpUntil([this] { return run.done; }); }

  DataDirectory directory;
  BoxWatcher boxes;
  FormRun run;
};

void typeAndTab(runtime::Window& window, const QString& text) {
  QWidget* focus = window.topWidget()->focusWidget();
  QTest::keyClicks(focus, text);
  QTest::keyClick(focus, Qt::Key_Tab);
  pump();
}

TEST_F(BugsFormTest, ReportAddedChangedAndDeletedAsAUserWorks) {
  runtime::Window* window = openInsert();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->text(0), "Update Records...");
  EXPECT_EQ(window->text(kSave), "SAVE");
  EXPECT_EQ(focusedField(*window), kLastName);
  // The entries in the order of the window, one Tab after another.
  typeAndTab(*window, "Smith");
  EXPECT_EQ(focusedField(*window), kAuthorization);
  typeAndTab(*window, "AX-1043");
  typeAndTab(*window, "List freezes");
  typeAndTab(*window, "Error 35");
  typeAndTab(*window, "Windows 3.1");
  EXPECT_EQ(focusedField(*window), kDate);
  typeAndTab(*window, "3/15/2024");
  typeInto(*window, kDescription, "Scrolling past the end");
  typeInto(*window, kSuggestions, "Stop at the last row");
  click(*window, kSave);
  ASSERT_TRUE(finished());
  EXPECT_EQ(run.response, call::kCompleted);
  const BugReport added{"Smith", "AX-1043", "List freezes", "Error 35", "Windows 3.1", "3/15/2024",
                        "Scrolling past the end", "Stop at the last row"};
  EXPECT_EQ(storedBugs(), std::vector<BugReport>{added});

  BugReport changed = added;
  {
    OpenFile use(data::bug_report);  // the browse keeps its file open around its forms
    ASSERT_TRUE(readBug("Smith"));
    window = openForm(call::kChange);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->text(kDate), "3/15/2024");
    EXPECT_EQ(window->text(kSuggestions), "Stop at the last row");
    retype(*window, kBug, "List hangs");
    retype(*window, kDate, "4/1/24");
    QWidget* suggestions = widgetOf(*window, kSuggestions);
    suggestions->setFocus();
    QTest::keyClick(suggestions, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(suggestions, " quietly");
    click(*window, kSave);
    ASSERT_TRUE(finished());
    EXPECT_EQ(run.response, call::kCompleted);
    changed.bug = "List hangs";
    changed.date = "4/01/24";  // a two-digit year is 19yy
    changed.suggestions = "Stop at the last row quietly";
  }
  EXPECT_EQ(storedBugs(), std::vector<BugReport>{changed});

  {
    OpenFile use(data::bug_report);
    ASSERT_TRUE(readBug("Smith"));
    start(call::kDelete);
    ASSERT_TRUE(answer(QStringLiteral("Confirm Delete"), QMessageBox::Ok));
    ASSERT_TRUE(finished());
    EXPECT_EQ(run.response, call::kCompleted);
  }
  EXPECT_EQ(storedBugs(), std::vector<BugReport>{});
  EXPECT_EQ(boxes.captions(), QStringList({"Confirm Delete"}));
}

// While the user answers the confirmation, another browse of the file may
// read other records into its buffers: the report deleted is still the one
// the caller read.
TEST_F(BugsFormTest, TheDeleteConfirmedRemovesTheReportReadBeforeTheQuestion) {
  ASSERT_EQ(addBug(reportOf("Adams", "AX-1")), 0);
  ASSERT_EQ(addBug(reportOf("Smith", "AX-2")), 0);
  {
    OpenFile use(data::bug_report);
    ASSERT_TRUE(readBug("Smith"));
    start(call::kDelete);
    ASSERT_TRUE(pumpUntil([] { return boxCaptioned(QStringLiteral("Confirm Delete")) != nullptr; }));
    ASSERT_TRUE(readBug("Adams"));
    ASSERT_TRUE(answer(QStringLiteral("Confirm Delete"), QMessageBox::Ok));
    ASSERT_TRUE(finished());
    EXPECT_EQ(run.response, call::kCompleted);
  }
  EXPECT_EQ(storedBugs(), std::vector<BugReport>{reportOf("Adams", "AX-1")});
}

// --- the authorization number -------------------------------------------------

struct AuthorizationCase {
  const char* name;
  const char* stored;
  const char* typed;
  bool refused;
};

void PrintTo(const AuthorizationCase& c, std::ostream* out) { *out << c.name; }

class AuthorizationNumber : public BugsFormTest, public ::testing::WithParamInterface<AuthorizationCase> {};

TEST_P(AuthorizationNumber, TwoReportsNeverShareOne) {
  const AuthorizationCase& c = GetParam();
  ASSERT_EQ(addBug(reportOf("Adams", c.stored)), 0);
  runtime::Window* window = openInsert();
  ASSERT_NE(window, nullptr);
  typeInto(*window, kLastName, "Brown");
  typeInto(*window, kAuthorization, c.typed);
  click(*window, kSave);
  if (!c.refused) {
    ASSERT_TRUE(finished());
    EXPECT_EQ(run.response, call::kCompleted);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.captions().join(", ").toStdString();
    EXPECT_EQ(storedBugs().size(), 2u);
    return;
  }
  ASSERT_TRUE(answer(kDuplicateKey, QMessageBox::Ok));
  EXPECT_EQ(boxes.shown.back().text, "Adding this record creates a duplicate entry for the key:BUG:Key_Authorazation_NO");
  EXPECT_FALSE(run.done);
  EXPECT_EQ(focusedField(*window), kLastName);
  EXPECT_EQ(window->text(kLastName), "Brown");  // the user's input stays
  EXPECT_EQ(window->text(kAuthorization), c.typed);

  click(*window, kCancel);
  ASSERT_TRUE(answer(kSaveChanges, QMessageBox::No));
  ASSERT_TRUE(finished());
  EXPECT_EQ(run.response, call::kCancelled);
  EXPECT_EQ(storedBugs(), std::vector<BugReport>{reportOf("Adams", c.stored)});
}

INSTANTIATE_TEST_SUITE_P(Cases, AuthorizationNumber,
                         ::testing::Values(AuthorizationCase{"SameNumber", "A-1", "A-1", true},
                                           AuthorizationCase{"DiffersInCaseOnly", "A-1", "a-1", true},
                                           AuthorizationCase{"BothBlank", "", "", false},
                                           AuthorizationCase{"Different", "A-1", "A-2", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- PRINT ------------------------------------------------------------------

// What the stand-in for the bug report saw.
struct ReportRun {
  int runs = 0;
  BugReport lastRead;
};

// Stands in for the bug report in its slot: it counts itself into the file
// and reads every report in record order through the form's own buffers, as
// the report's scan does.
QCoro::Task<void> scanLikeTheReport(ReportRun* seen) {
  call::Call call = call::takeOverRequest();
  data::FileUse use;
  auto entered = use.enter({&data::bug_report});
  co_await std::move(entered);
  scanInRecordOrder(data::bug_report, [seen] { seen->lastRead = bugInBuffers(); });
  use.release();
  ++seen->runs;
  call.response = call::kCompleted;
  call::storeResponse(call);
}

const BugReport kFirst{"Adams", "A-1", "Crash", "", "", "", "first memo", ""};
const BugReport kLast{"Young", "Z-9", "Freeze", "", "", "", "last memo", "last idea"};

class PrintButton : public BugsFormTest {
 protected:
  void SetUp() override {
    BugsFormTest::SetUp();
    ASSERT_EQ(addBug(kFirst), 0);
    ASSERT_EQ(addBug(kLast), 0);  // the last one the scan reads
    runtime::calledProcedures().BUG_PRINT = [this] { return scanLikeTheReport(&report); };
  }

  void print(runtime::Window& window) {
    const int before = report.runs;
    click(window, kPrint);
    ASSERT_TRUE(pumpUntil([&] { return report.runs > before; }));
    pump();
    EXPECT_EQ(report.lastRead, kLast) << "the report went through the form's buffers";
  }

  ReportRun report;
};

TEST_F(PrintButton, TypedNewReportSurvivesThePrintAndIsSaved) {
  runtime::Window* window = openInsert();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(widgetOf(*window, kPrint)->isEnabled());
  typeInto(*window, kLastName, "Smith");
  typeInto(*window, kAuthorization, "S-5");
  typeInto(*window, kDescription, "typed, not saved");
  print(*window);
  EXPECT_EQ(window->text(kLastName), "Smith");  // the window shows the form's record again
  EXPECT_EQ(window->text(kDescription), "typed, not saved");
  EXPECT_EQ(bugInBuffers().authorization, "S-5");

  click(*window, kSave);
  ASSERT_TRUE(finished());
  EXPECT_EQ(run.response, call::kCompleted);
  EXPECT_TRUE(boxes.shown.empty()) << boxes.captions().join(", ").toStdString();
  BugReport smith = reportOf("Smith", "S-5");
  smith.description = "typed, not saved";
  EXPECT_EQ(storedBugs(), (std::vector<BugReport>{kFirst, kLast, smith}));
}

// The change is checked against the record the form started from, not the
// one the report read last: no other station changed anything.
TEST_F(PrintButton, TypedChangeSurvivesThePrintAndIsSaved) {
  OpenFile use(data::bug_report);
  ASSERT_TRUE(readBug("Adams"));
  runtime::Window* window = openForm(call::kChange);
  ASSERT_NE(window, nullptr);
  retype(*window, kBug, "Crash on start");
  typeInto(*window, kSuggestions, "check the disk");
  print(*window);
  EXPECT_EQ(window->text(kBug), "Crash on start");
  EXPECT_EQ(window->text(kLastName), "Adams");

  click(*window, kSave);
  ASSERT_TRUE(finished());
  EXPECT_EQ(run.response, call::kCompleted);
  EXPECT_TRUE(boxes.shown.empty()) << boxes.captions().join(", ").toStdString();
  BugReport adams = kFirst;
  adams.bug = "Crash on start";
  adams.suggestions = "check the disk";
  EXPECT_EQ(storedBugs(), (std::vector<BugReport>{adams, kLast}));
}

// Standing the file on the form's record again after the report does not
// hide a change another station made meanwhile: SAVE still refuses it.
TEST_F(PrintButton, ChangeMadeElsewhereBeforeThePrintIsStillDetected) {
  OpenFile use(data::bug_report);
  ASSERT_TRUE(readBug("Adams"));
  runtime::Window* window = openForm(call::kChange);
  ASSERT_NE(window, nullptr);
  {
    OtherStation other(data::bug_report);
    ASSERT_TRUE(other.change("Adams", data::BUG_BUG.offset, "Theirs"));
  }
  retype(*window, kBug, "Mine");
  print(*window);
  click(*window, kSave);
  ASSERT_TRUE(answer(QStringLiteral("Update Operation Error"), QMessageBox::Ok));
  ASSERT_TRUE(answer(QStringLiteral("Record Update Error"), QMessageBox::No));
  ASSERT_TRUE(answer(kSaveChanges, QMessageBox::No));
  ASSERT_TRUE(finished());
  EXPECT_EQ(run.response, call::kCancelled);
  EXPECT_EQ(boxes.shown.front().text, "This record was changed by another station.");
  BugReport adams = kFirst;
  adams.bug = "Theirs";
  EXPECT_EQ(storedBugs(), (std::vector<BugReport>{adams, kLast}));
}

// Printing is no change of the form's record: closing asks nothing.
TEST_F(PrintButton, PrintWithNothingTypedLeavesNothingToSave) {
  runtime::Window* window = openInsert();
  ASSERT_NE(window, nullptr);
  print(*window);
  click(*window, kCancel);
  ASSERT_TRUE(finished());
  EXPECT_EQ(run.response, call::kCancelled);
  EXPECT_TRUE(boxes.shown.empty()) << boxes.captions().join(", ").toStdString();
  EXPECT_EQ(storedBugs(), (std::vector<BugReport>{kFirst, kLast}));
}

TEST_F(BugsFormTest, TheDateEntryEndsBeforeTheErrorMessagePrompt) {
  runtime::Window* window = openInsert();
  ASSERT_NE(window, nullptr);
  retype(*window, kDate, "12/31/2099");
  QLineEdit* date = qobject_cast<QLineEdit*>(widgetOf(*window, kDate));
  ASSERT_NE(date, nullptr);
  EXPECT_LT(date->geometry().right(), widgetOf(*window, 7)->geometry().left());
  EXPECT_EQ(window->text(7), "Error Meassage");
  // The longest date still shows whole.
  EXPECT_LE(date->fontMetrics().horizontalAdvance(date->text()), date->contentsRect().width());
  click(*window, kCancel);
  ASSERT_TRUE(answer(kSaveChanges, QMessageBox::No));
  ASSERT_TRUE(finished());
}

TEST_F(BugsFormTest, PrintIsDisabledWhileTheProgramHasNoReport) {
  runtime::calledProcedures().BUG_PRINT = {};
  runtime::Window* window = openInsert();
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(widgetOf(*window, kPrint)->isEnabled());
  EXPECT_TRUE(widgetOf(*window, kSave)->isEnabled());
  click(*window, kCancel);
  ASSERT_TRUE(finished());
}

}  // namespace
