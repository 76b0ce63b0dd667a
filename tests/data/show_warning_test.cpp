// The standard warnings as the user sees them: caption, message, icon,
// buttons and default of each warning, the error text taken from the current
// error, trailing spaces trimmed, and the halts of the warnings that end the
// program.
#include "data/show_warning.h"

#include <gtest/gtest.h>

#include "data/warnings.h"
#include "tests/data/data_gui_support.h"
#include "zdb/engine_error.h"

namespace {

using namespace data_test;
using Box = QMessageBox;

// One row of the table below. The number and text1 go to ShowWarning, errorCode is posted
// beforehand as the current error, and answer is the button pressed; the other fields are what
// must come out, apart from name, which labels the test. The haltText is dereferenced, so a row
// without a halt needs an empty string, not null.
struct WarningCase {
  const char* name;
  int number;
  std::string text1;
  int errorCode;
  const char* caption;
  const char* message;
  QMessageBox::Icon icon;
  QMessageBox::StandardButtons buttons;
  QMessageBox::StandardButton defaultButton;
  QMessageBox::StandardButton answer;
  int result;
  const char* haltText;  // empty: the warning returns without a halt
};

// GoogleTest finds this through the argument's namespace and prints the row's name in failure
// messages instead of the bytes of the struct.
void PrintTo(const WarningCase& c, std::ostream* os) { *os << c.name; }

// Holds no state of its own; it only ties the rows to the test body.
class Warnings : public ::testing::TestWithParam<WarningCase> {};

// Runs the warning in a thread because it waits for the user: the test answers its box, then the
// halt box if the row names one, and only then can the thread finish.
TEST_P(Warnings, ShowTheirBoxAndEndTheProgramWhereTheyMust) {
  const WarningCase& c = GetParam();
  // Set up before the thread starts, since a halt without the hook would end the test program.
  HaltWatch halts;
  // Must come before ShowWarning, which takes its error text from the current error: with 47
  // posted, the first row's message contains "Invalid Record Declaration (47)". Rows that need no
  // error post 0.
  zdb::postError(c.errorCode, nullptr);
  // No row expects -1, so a result that was never assigned cannot pass for a real one.
  int result = -1;
  ProgramThread run;
  // The last argument appears in none of the expected messages; if it were ever inserted, the text
  // comparison would fail.
  run.start([&]() -> QCoro::Task<void> { result = co_await data::ShowWarning(c.number, c.text1, "unused text 2"); });

  const SeenBox seen = answerBox(c.answer);
  EXPECT_EQ(seen.caption, QString::fromLatin1(c.caption));
  EXPECT_EQ(seen.text, QString::fromLatin1(c.message));
  EXPECT_EQ(seen.icon, c.icon);
  EXPECT_EQ(seen.buttons, c.buttons);
  // Checked apart from the answer, which often differs: SaveChanges has No as its default but is
  // answered with Cancel.
  EXPECT_EQ(seen.defaultButton, c.defaultButton);

  if (*c.haltText != '\0') {
    const SeenBox halt = answerBox(Box::Ok);
    EXPECT_EQ(halt.caption, QStringLiteral("Halt"));
    EXPECT_EQ(halt.text, QString::fromLatin1(c.haltText));
  }
  // Comes after both answers, because the thread stays suspended while a box is open. It is also
  // what makes result ready to be read.
  ASSERT_TRUE(run.finish());
  EXPECT_EQ(halts.halted(), *c.haltText != '\0');
  if (!halts.halted()) {
    // The result follows the button pressed: OK gives 1, Yes 2, No 4 and Cancel 64. Rows that halt
    // are left out, so the 4 in InvalidKeyNo is not compared.
    EXPECT_EQ(result, c.result);
  }
  // The error state outlives the test, so the posted code would otherwise still be there for the
  // next one.
  zdb::clearErrorState();
}

constexpr auto kInfo = Box::Information;
constexpr auto kExcl = Box::Warning;

// Some rows repeat a number to reach another branch. Warning 2 goes on after Yes but halts after
// No; warning 15 has a short message for a record changed by another station and a longer one with
// the error and probable cause. Rows with trailing spaces in text1 check the trimming: "REL.DAT  "
// must read "REL.DAT key file", with one space. The function at the end turns each name into part
// of the test's name, so names must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    EveryRaisedWarning, Warnings,
    ::testing::Values(
        WarningCase{"InvalidFile", 1, "zorb.dat", 47, "Invalid File",
                    "Error: (Invalid Record Declaration (47)) accessing zorb.dat.  Press OK to end this application.",
                    kInfo, Box::Ok, Box::Ok, Box::Ok, 1, "Invalid File!"},
        WarningCase{"InvalidKeyYes", 2, "REL.DAT  ", 46, "Invalid Key",
                    "REL.DAT key file is invalid.  Do you want to rebuild the key?", kExcl, Box::Yes | Box::No,
                    Box::Yes, Box::Yes, 2, ""},
        WarningCase{"InvalidKeyNo", 2, "REL.DAT", 46, "Invalid Key",
                    "REL.DAT key file is invalid.  Do you want to rebuild the key?", kExcl, Box::Yes | Box::No,
                    Box::Yes, Box::No, 4, "Invalid Key!"},
        WarningCase{"KeyRebuildError", 3, "assoc.dat", 5, "Key Rebuild Error",
                    "Error: (Access Denied (5)) repairing key for assoc.dat.  Press OK to end this application.",
                    kInfo, Box::Ok, Box::Ok, Box::Ok, 1, "Error Rebuilding Key!"},
        WarningCase{"CreationError", 4, "wzorb60.bug", 3, "File Creation Error",
                    "Error: (Path Not Found (3)) creating wzorb60.bug.  Press OK to end this application.", kInfo,
                    Box::Ok, Box::Ok, Box::Ok, 1, "File Creation Error!"},
        WarningCase{"OpenCreatedError", 5, "zorb.dat", 32, "File Creation Error",
                    "Error: (File Is Already Locked (32)) opening created file:zorb.dat.  Press OK to end this "
                    "application.",
                    kInfo, Box::Ok, Box::Ok, Box::Ok, 1, "File Creation Error!"},
        WarningCase{"InsertError", 14, "", 40, "Record Insert Error",
                    "An error was experienced during the update of record.  Error: Creates Duplicate Key (40).",
                    kInfo, Box::Ok, Box::Ok, Box::Ok, 1, ""},
        WarningCase{"UpdateChangedElsewhere", 15, "Record Changed by Another Station", 0, "Update Operation Error",
                    "This record was changed by another station.", kInfo, Box::Ok, Box::Ok, Box::Ok, 1, ""},
        WarningCase{"UpdateFailed", 15, "bug_report   ", 40, "Update Operation Error",
                    "An error (Creates Duplicate Key (40)) was experienced when attempting to update a record from "
                    "the file.  Probable Cause: bug_report.",
                    kInfo, Box::Ok, Box::Ok, Box::Ok, 1, ""},
        WarningCase{"ChangeFailedRetry", 16, "", 5, "Record Update Error",
                    "An error was experienced changing this record.  Do you want to try to save again?", kInfo,
                    Box::Yes | Box::No | Box::Cancel, Box::Cancel, Box::Yes, 2, ""},
        WarningCase{"DeleteFailed", 17, "ASSOC", 33, "Delete Operation Error",
                    "An error (Record Not Available (33)) was experienced when attempting to delete a record from "
                    "the file ASSOC.",
                    kInfo, Box::Ok, Box::Ok, Box::Ok, 1, ""},
        WarningCase{"DeleteFailedNo", 18, "", 33, "Record Update Error",
                    "An error was experienced deleting this record.  Do you want to try to save again?", kInfo,
                    Box::Yes | Box::No | Box::Cancel, Box::Cancel, Box::No, 4, ""},
        WarningCase{"DuplicateKey", 24, "Christmas           ", 40, "Duplicate Key Error",
                    "Adding this record creates a duplicate entry for the key:Christmas", kInfo, Box::Ok, Box::Ok,
                    Box::Ok, 1, ""},
        WarningCase{"AccessSpecialDays", 30, "sdays.dat", 5, "File Access Error",
                    "File (sdays.dat) could not be opened.  Error: Access Denied (5).", kInfo, Box::Ok, Box::Ok,
                    Box::Ok, 1, ""},
        WarningCase{"ConfirmDelete", 32, "", 0, "Confirm Delete",
                    "You've selected to delete the highlighted record.  Press OK to confirm deletion of this record.",
                    kExcl, Box::Ok | Box::Cancel, Box::Cancel, Box::Ok, 1, ""},
        WarningCase{"SaveChanges", 33, "", 0, "Update Cancelled", "Do you want to save the changes to this record?",
                    kExcl, Box::Yes | Box::No | Box::Cancel, Box::No, Box::Cancel, 64, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The limit covers the message and the number together. A message of 160 characters loses its last
// ten and the whole number. One of 147 plus " (89)" makes 152, so the last two characters go and "
// (8" remains.
TEST(ErrorText, IsTheMessageAndNumberCutAt150Characters) {
  EXPECT_EQ(data::errorTextOf(2, "File Not Found"), "File Not Found (2)");
  const std::string longMessage(160, 'x');
  const std::string text = data::errorTextOf(81, longMessage);
  EXPECT_EQ(text, std::string(150, 'x'));
  // The cut falls inside the number when the message nearly fills the text.
  EXPECT_EQ(data::errorTextOf(89, std::string(147, 'y')), std::string(147, 'y') + " (8");
}

// Only the error text is limited, not the finished message. The 200 characters shrink to 150
// before they go in, so the full stop after them survives and the message is 45 + 150 + 1 = 196
// characters long.
TEST(ErrorText, AnOverlongErrorIsCutBeforeItIsInserted) {
  const auto warning = data::buildWarning(30, {"zorb.dat"}, 81, data::errorTextOf(81, std::string(200, 'e')));
  // Stops the test here if there is no warning, since the next line dereferences it.
  ASSERT_TRUE(warning.has_value());
  EXPECT_EQ(warning->message, "File (zorb.dat) could not be opened.  Error: " + std::string(150, 'e') + ".");
}

TEST(ReservedWarnings, ShowNothing) {
  // These numbers give an empty optional instead of a warning with blank text, so a caller has to
  // check the result before using it.
  for (int number : {6, 7, 12, 23, 29, 31}) EXPECT_FALSE(data::buildWarning(number, {}, 0, "").has_value());
}

}  // namespace
