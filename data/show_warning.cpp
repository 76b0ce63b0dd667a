/*
 * Turns a warning number into one exchange with the user: the pending error is formatted,
 * buildWarning picks the wording, the message box returns a button, and that button decides
 * whether the halt runs.
 */
#include "data/show_warning.h"

#include "data/current_error.h"
#include "data/warnings.h"
#include "runtime/halt.h"
#include "runtime/message_box.h"

namespace data {

namespace {

runtime::Icon iconOf(WarningIcon icon) {
  return icon == WarningIcon::kExclamation ? runtime::Icon::kExclamation : runtime::Icon::kInformation;
}

}  // namespace

QCoro::Task<int> ShowWarning(int number, std::string text1, std::string text2, std::string text3, std::string text4) {
  // Taken before the first co_await, so file work done while the box is open cannot alter the
  // error reported.
  const CurrentError error = currentError();
  const std::string errorText = errorTextOf(error.code, error.message);

  const std::optional<Warning> warning =
      buildWarning(number, {std::move(text1), std::move(text2), std::move(text3), std::move(text4)}, error.code,
                   errorText);
  if (!warning) co_return 0;

  const int button = co_await runtime::message(QString::fromLatin1(warning->message),
                                               QString::fromLatin1(warning->caption), iconOf(warning->icon),
                                               warning->buttons, warning->defaultButton);
  // For warning 2 haltOn is 4: No (4) halts, while Yes (2) goes back to the caller.
  const bool ends = !warning->haltText.empty() && (warning->haltOn == 0 || warning->haltOn == button);
  if (ends) co_await runtime::halt(QString::fromLatin1(warning->haltText));
  co_return button;
}

}  // namespace data
