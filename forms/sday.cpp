// The special-day form: the form engine with the Specials_Days settings and
// nothing of its own. Its keys allow duplicates, so a second special day of
// an existing name is simply stored.
#include "forms/sday.h"

#include "forms/form_engine.h"
#include "forms/sday_window.h"

namespace {

using namespace forms::sday;

class SdayForm : public forms::FormHooks {
 public:
  runtime::WindowDefinition windowDefinition() const override { return forms::sday::windowDefinition(); }
  int firstField() const override { return kSpecialDay; }
  int okButton() const override { return kOk; }
  int cancelButton() const override { return kCancel; }
};

}  // namespace

QCoro::Task<void> SDAY() {
  SdayForm form;
  co_await forms::runUpdateForm(forms::kSdaySettings, form);
}
