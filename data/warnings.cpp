/*
 * Holds the wording and the button rules of the warnings as plain data. ShowWarning first has
 * errorTextOf format the pending error, then passes the result to buildWarning, which inserts it
 * and the first text into the message for the number. Three small helpers fill in the parts that
 * warnings of one kind share, so a case states just what is particular to it.
 */
#include "data/warnings.h"

#include "runtime/stored_text.h"

namespace data {

namespace {

constexpr std::size_t kErrorTextLength = 150;

// One OK button and haltOn 0, so the non-empty halt text takes effect after whatever answer comes
// back.
Warning fileEnding(std::string caption, std::string message, std::string haltText) {
  return {std::move(caption), std::move(message), WarningIcon::kInformation, kOkButton, kOkButton, std::move(haltText), 0};
}

// The empty halt text is what makes ShowWarning return the button instead of ending the program.
Warning information(std::string caption, std::string message, int buttons = kOkButton, int defaultButton = kOkButton) {
  return {std::move(caption), std::move(message), WarningIcon::kInformation, buttons, defaultButton, {}, 0};
}

Warning exclamation(std::string caption, std::string message, int buttons, int defaultButton) {
  return {std::move(caption), std::move(message), WarningIcon::kExclamation, buttons, defaultButton, {}, 0};
}

}  // namespace

std::string errorTextOf(int errorCode, std::string_view errorMessage) {
  // A message "Access denied" with code 5 gives "Access denied (5)".
  std::string text = std::string(errorMessage) + " (" + std::to_string(errorCode) + ")";
  // The cut is made after the number is appended, so a long message loses its end: 148 characters
  // plus " (5)" make 152, and the last two, "5)", go.
  if (text.size() > kErrorTextLength) text.resize(kErrorTextLength);
  return text;
}

std::optional<Warning> buildWarning(int number, const WarningTexts& texts, int errorCode, std::string_view errorText) {
  // Trimmed once here, because the messages put a bracket, full stop or colon directly against
  // these texts.
  const std::string error = runtime::trimmedText(errorText);
  const std::string text1 = runtime::trimmedText(texts[0]);

  switch (number) {
    case 1:
      return fileEnding("Invalid File",
                        "Error: (" + error + ") accessing " + text1 + ".  Press OK to end this application.",
                        "Invalid File!");
    case 2: {
      // Starts as an ordinary question and gets its halt afterwards. Yes does not match haltOn, so
      // the caller receives 2 and carries on.
      Warning warning = exclamation("Invalid Key", text1 + " key file is invalid.  Do you " + "want to rebuild the key?",
                                    kYesButton | kNoButton, kYesButton);
      warning.haltText = "Invalid Key!";
      warning.haltOn = kNoButton;
      return warning;
    }
    case 3:
      return fileEnding("Key Rebuild Error",
                        "Error: (" + error + ") repairing key for " + text1 + ".  Press OK to end this application.",
                        "Error Rebuilding Key!");
    case 4:
      return fileEnding("File Creation Error",
                        "Error: (" + error + ") creating " + text1 + ".  Press OK to end this application.",
                        "File Creation Error!");
    case 5:
      return fileEnding("File Creation Error",
                        "Error: (" + error + ") opening created " + "file:" + text1 +
                            ".  Press OK to end this application.",
                        "File Creation Error!");
    case 14:
      return information("Record Insert Error",
                         "An error was experienced during the update of record.  Error: " + error + ".");
    case 15:
      // Code 0 means the update failed without a file error, which is reported as a change made by
      // another station; text1 is used just for a real error.
      if (errorCode == 0) return information("Update Operation Error", "This record was changed by another station.");
      return information("Update Operation Error", "An error (" + error + ") was experienced" +
                                                       " when attempting to update a record from the file.  "
                                                       "Probable Cause: " +
                                                       text1 + ".");
    // Buttons are bits joined into one number: 2 + 4 + 64 = 70 offers Yes, No and Cancel.
    case 16:
      return information("Record Update Error",
                         "An error was experienced changing this record.  Do you want to try to save again?",
                         kYesButton | kNoButton | kCancelButton, kCancelButton);
    case 17:
      return information("Delete Operation Error", "An error (" + error + ") was experienced" +
                                                       " when attempting to delete a record from the file " + text1 +
                                                       ".");
    case 18:
      return information("Record Update Error",
                         "An error was experienced deleting this record.  Do you want to try to save again?",
                         kYesButton | kNoButton | kCancelButton, kCancelButton);
    case 24:
      return information("Duplicate Key Error", "Adding this record creates a duplicate entry for the key:" + text1);
    case 30:
      return information("File Access Error",
                         "File (" + text1 + ") could not be " + "opened.  Error: " + error + ".");
    // Cancel is the default, so accepting the default does not confirm the delete.
    case 32:
      return exclamation("Confirm Delete",
                         "You've selected to delete the highlighted record.  Press OK to confirm deletion of this "
                         "record.",
                         kOkButton | kCancelButton, kCancelButton);
    // Unlike the other questions with three buttons, this one defaults to No rather than Cancel.
    case 33:
      return exclamation("Update Cancelled", "Do you want to save the changes to this record?",
                         kYesButton | kNoButton | kCancelButton, kNoButton);
    // ShowWarning turns the empty result into a return of 0 without opening a box.
    default:
      return std::nullopt;
  }
}

}  // namespace data
