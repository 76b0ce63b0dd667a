// A bug report from start to end as a user writes it: the frame's "Bug
// Report Form" opens the bug browse, Insert opens the bug form, the user types
// the report with the keyboard and presses SAVE; the browse shows the report
// highlighted among the others in last-name order. Change and Delete reach
// the same form from the list.
#include "browse/bugs.h"
#include "forms/bugs_update_window.h"
#include "runtime/list_control.h"
#include "tests/forms/bug_reports.h"
#include "tests/forms/program_frame.h"
#include "zdb/table_check.h"

namespace {

using namespace formtest;
namespace form = forms::bugs_update;

constexpr char kBrowseLabel[] = "BUGS$BROWSEWINDOW";
constexpr char kFormLabel[] = "BUGS_UPDATE$FORMWINDOW";

class BugRequest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(addBug(reportOf("Adams", "AX-1001")), 0);
    ASSERT_EQ(addBug(reportOf("Young", "AX-1002")), 0);
  }
  void TearDown() override {
    program.close();
    EXPECT_EQ(data::bug_report.useCount, 0);
    EXPECT_EQ(zdb::checkZdbFile("wzorb60.bug"), std::vector<std::string>{});
  }

  void openBrowse() {
    program.open();
    browse = program.choose(-16, "Bug Report Form", kBrowseLabel);
    ASSERT_NE(browse, nullptr);
    reports = runtime::listControl(*browse, bugs::kList);
  }

  runtime::Window* formAfter(const std::function<void()>& userAction) {
    userAction();
    if (!pumpUntil([] { return openWindow(kFormLabel) != nullptr; })) return nullptr;
    pump();
    return openWindow(kFormLabel);
  }

  static void save(runtime::Window& bugForm) {
    click(bugForm, form::kSave);
    ASSERT_TRUE(pumpUntil([] { return openWindow(kFormLabel) == nullptr; }));
    pump();
  }

  // Last name and bug of every row, and the highlighted row's last name.
  std::vector<std::pair<std::string, std::string>> listed() const {
    std::vector<std::pair<std::string, std::string>> rows;
    for (std::size_t n = 1; n <= reports->page()->rowCount(); ++n) {
      const auto& cells = reports->page()->row(n)->cells;
      rows.emplace_back(trimmed(std::get<std::string>(cells.at(0))), trimmed(std::get<std::string>(cells.at(2))));
    }
    return rows;
  }
  std::string highlighted() const {
    return reports->highlight() == 0 ? std::string() : listed().at(static_cast<std::size_t>(reports->highlight() - 1)).first;
  }

  DataDirectory directory;
  BoxWatcher boxes;
  ProgramFrame program;
  runtime::Window* browse = nullptr;
  runtime::ListControl* reports = nullptr;
};

void typeAndTab(runtime::Window& window, const QString& text) {
  QWidget* focus = window.topWidget()->focusWidget();
  ASSERT_NE(focus, nullptr);
  QTest::keyClicks(focus, text);
  QTest::keyClick(focus, Qt::Key_Tab);
  pump();
}

TEST_F(BugRequest, ReportWrittenFromTheBugBrowseThenChangedAndDeleted) {
  openBrowse();
  ASSERT_EQ(listed().size(), 2u);

  runtime::Window* bugForm = formAfter([&] { click(*browse, bugs::kInsert); });
  ASSERT_NE(bugForm, nullptr);
  EXPECT_TRUE(widgetOf(*bugForm, form::kPrint)->isEnabled());  // the bug report is in the program
  EXPECT_EQ(focusedField(*bugForm), form::kLastName);
  typeAndTab(*bugForm, "Miller");
  typeAndTab(*bugForm, "AX-1043");
  typeAndTab(*bugForm, "List freezes");
  typeAndTab(*bugForm, "Error 35");
  typeAndTab(*bugForm, "Windows 3.1");
  typeAndTab(*bugForm, "3/15/2024");
  EXPECT_EQ(focusedField(*bugForm), form::kDescription);
  QTest::keyClicks(widgetOf(*bugForm, form::kDescription), "Scrolling past the end");
  typeInto(*bugForm, form::kSuggestions, "Stop at the last row");
  save(*bugForm);

  using Row = std::pair<std::string, std::string>;
  EXPECT_EQ(listed(), (std::vector<Row>{{"Adams", ""}, {"Miller", "List freezes"}, {"Young", ""}}));
  EXPECT_EQ(highlighted(), "Miller");
  EXPECT_TRUE(reports->hasFocus());
  const BugReport written{"Miller", "AX-1043", "List freezes", "Error 35", "Windows 3.1", "3/15/2024",
                          "Scrolling past the end", "Stop at the last row"};
  EXPECT_EQ(storedBugs().at(2), written);

  // Ctrl+Enter on the highlighted row changes it.
  bugForm = formAfter([&] { QTest::keyClick(reports, Qt::Key_Return, Qt::ControlModifier); });
  ASSERT_NE(bugForm, nullptr);
  EXPECT_EQ(bugForm->text(form::kAuthorization), "AX-1043");
  EXPECT_EQ(bugForm->text(form::kDescription), "Scrolling past the end");
  retype(*bugForm, form::kBug, "List hangs");
  save(*bugForm);
  EXPECT_EQ(listed(), (std::vector<Row>{{"Adams", ""}, {"Miller", "List hangs"}, {"Young", ""}}));
  EXPECT_EQ(highlighted(), "Miller");
  BugReport changed = written;
  changed.bug = "List hangs";
  EXPECT_EQ(storedBugs().at(2), changed);

  // The Delete key on the list asks, and the row goes.
  QTest::keyClick(reports, Qt::Key_Delete);
  ASSERT_TRUE(answer(QStringLiteral("Confirm Delete"), QMessageBox::Ok));
  pump();
  EXPECT_EQ(listed(), (std::vector<Row>{{"Adams", ""}, {"Young", ""}}));
  EXPECT_EQ(storedBugs().size(), 2u);
  EXPECT_EQ(boxes.captions(), QStringList({"Confirm Delete"}));

  click(*browse, bugs::kClose);
  EXPECT_TRUE(pumpUntil([] { return openWindow(kBrowseLabel) == nullptr; }));
}

}  // namespace
