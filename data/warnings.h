// The standard warnings: for each warning number the system raises, its
// caption, message, icon, buttons, default button and, for the warnings that
// end the program, the halt text. Building a message is plain text work, kept
// apart from showing it so that every wording can be checked on its own.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace data {

enum class WarningIcon { kInformation, kExclamation };

// Button numbers as the message box returns them.
enum WarningButton : int { kOkButton = 1, kYesButton = 2, kNoButton = 4, kRetryButton = 16, kCancelButton = 64 };

struct Warning {
  std::string caption;
  std::string message;
  WarningIcon icon = WarningIcon::kInformation;
  int buttons = kOkButton;
  int defaultButton = kOkButton;
  // Non-empty for the warnings that end the program; `haltOn` is the button
  // after which they do (0: after any answer).
  std::string haltText;
  int haltOn = 0;
};

// The error as the messages quote it: "text (number)", at most 150 characters.
std::string errorTextOf(int errorCode, std::string_view errorMessage);

using WarningTexts = std::array<std::string, 4>;

// The warning `number` with its texts inserted (trailing spaces removed), or
// none for a number the system does not raise. `errorCode` says whether an
// error is pending (0: none); `errorText` is built by errorTextOf.
std::optional<Warning> buildWarning(int number, const WarningTexts& texts, int errorCode, std::string_view errorText);

}  // namespace data
