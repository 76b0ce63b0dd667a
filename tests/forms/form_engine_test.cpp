// The form engine's insert completion on a file with a unique key (the bug
// reports): a duplicate of the form's unique key gives warning 24 and keeps
// the form open for a correction; a form without the duplicate-key check
// gives warning 14 for the same failure. A small window over two of the bug
// record's fields stands in for the bug form's full layout.
#include "forms/form_engine.h"

#include "data/bug_report.h"
#include "data/field_binding.h"
#include "tests/forms/bug_reports.h"
#include "tests/forms/contacts.h"

namespace {

using namespace formtest;

// Runs the engine's insert through a two-entry window against a file that already holds one record
// with authorization A-1. The fixture stores that record, clears the shared record and memo
// buffers, then starts the form as a thread; the tests type, click and answer boxes while pumping
// events until the run is marked done. Both tests provoke the same key collision and differ only
// in whether the settings name a unique key.
constexpr char kLabel[] = "BUGS_UPDATE$FORMWINDOW";
// Prompts take fields 1 and 3, which is why the entries are 2 and 4.
constexpr int kLastName = 2, kAuthorization = 4, kSave = 5, kCancel = 6;

class BugTestForm : public forms::FormHooks {
 public:
  runtime::WindowDefinition windowDefinition() const override {
    runtime::WindowDefinition window;
    window.label = kLabel;
    window.title = forms::kBugsUpdateSettings.title;
    window.width = 200;
    window.height = 80;
    using runtime::ControlKind;
    window.controls = {
        {.kind = ControlKind::kPrompt, .field = 1, .text = "&Last Name:", .x = 4, .y = 4},
        {.kind = ControlKind::kEntry, .field = kLastName, .picture = "S20", .x = 80, .y = 4,
         .use = data::bound(data::BUG_LAST_NAME)},
        {.kind = ControlKind::kPrompt, .field = 3, .text = "&Authorazation #:", .x = 4, .y = 20},
        {.kind = ControlKind::kEntry, .field = kAuthorization, .picture = "S20", .x = 80, .y = 20,
         .use = data::bound(data::BUG_AUTHORAZATION_NO)},
        {.kind = ControlKind::kButton, .field = kSave, .text = forms::kBugsUpdateSettings.okText, .x = 4, .y = 60},
        {.kind = ControlKind::kButton, .field = kCancel, .text = forms::kBugsUpdateSettings.cancelText, .x = 60,
         .y = 60},
    };
    return window;
  }
  int firstField() const override { return kLastName; }
  int okButton() const override { return kSave; }
  int cancelButton() const override { return kCancel; }

};

class BugInsertTest : public ::testing::Test {
 protected:
  // The temporary directory is a member, so it is already current when this first record is
  // stored.
  void SetUp() override { ASSERT_EQ(addBug(reportOf("Old", "A-1")), 0); }
  void TearDown() override { EXPECT_EQ(data::bug_report.useCount, 0); }

  // The thread keeps references to the settings, the form and the run, so all three must outlive
  // it. The result is null if the form ends without showing its window.
  runtime::Window* openInsert(const forms::FormSettings& settings) {
    data::clearRecord(data::bug_report);
    data::clearMemos(data::bug_report);
    startForm(run, call::kInsert, [&settings, this] { return forms::runUpdateForm(settings, form); });
    return waitForWindow(kLabel, run);
  }
  bool finished() { return pumpUntil([this] { return run.done; }); }

  DataDirectory directory;
  BoxWatcher boxes;
  BugTestForm form;
  FormRun run;
};

TEST_F(BugInsertTest, CorrectedSecondAddSucceedsAfterADuplicateKey) {
  runtime::Window* window = openInsert(forms::kBugsUpdateSettings);
  ASSERT_NE(window, nullptr);
  typeInto(*window, kLastName, "New");
  typeInto(*window, kAuthorization, "A-1");
  click(*window, kSave);
  ASSERT_TRUE(answer(QStringLiteral("Duplicate Key Error"), QMessageBox::Ok));
  pump();
  // The watcher copied the text when the box was shown, so it can still be read after the box has
  // closed.
  EXPECT_EQ(boxes.shown.back().text, "Adding this record creates a duplicate entry for the key:BUG:Key_Authorazation_NO");
  EXPECT_FALSE(run.done);
  // Focus is expected on the field that firstField names, not on the entry holding the duplicate.
  EXPECT_EQ(focusedField(*window), kLastName);
  EXPECT_EQ(window->text(kAuthorization), "A-1");  // the user's input stays
  EXPECT_EQ(recordCount(data::bug_report), 1);

  // The entry still holds A-1, so its text is selected first and A-2 replaces it.
  retype(*window, kAuthorization, "A-2");
  click(*window, kSave);
  ASSERT_TRUE(finished());
  EXPECT_EQ(run.response, call::kCompleted);
  // Still one box: the second save raised no further warning.
  EXPECT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(recordCount(data::bug_report), 2);
}

TEST_F(BugInsertTest, WithoutTheKeyCheckAFailedAddIsAnInsertError) {
  // A copy, so the shared settings keep their unique key for other tests.
  forms::FormSettings unchecked = forms::kBugsUpdateSettings;
  unchecked.uniqueKey.reset();
  runtime::Window* window = openInsert(unchecked);
  ASSERT_NE(window, nullptr);
  typeInto(*window, kAuthorization, "A-1");
  click(*window, kSave);
  ASSERT_TRUE(answer(QStringLiteral("Record Insert Error"), QMessageBox::Ok));
  pump();
  EXPECT_TRUE(boxes.shown.back().text.contains("Creates Duplicate Key (40)")) << boxes.shown.back().text.toStdString();
  EXPECT_FALSE(run.done);
  EXPECT_EQ(focusedField(*window), kLastName);

  // The unsaved input makes cancelling ask first; No ends the form as cancelled, and the count
  // stays at 1.
  click(*window, kCancel);
  ASSERT_TRUE(answer(QStringLiteral("Update Cancelled"), QMessageBox::No));
  ASSERT_TRUE(finished());
  EXPECT_EQ(run.response, call::kCancelled);
  EXPECT_EQ(recordCount(data::bug_report), 1);
}

}  // namespace
