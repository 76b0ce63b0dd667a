// The appointment form: the form engine with the ASSOC file's settings, the
// contact's last name carried into a new appointment, and the calendar whose
// chosen day drops onto the date entry.
#include "forms/update_tm.h"

#include "data/assoc.h"
#include "data/zorb.h"
#include "forms/calendar.h"
#include "forms/form_engine.h"
#include "forms/update_tm_window.h"
#include "runtime/call_state.h"

namespace {

using namespace forms::update_tm;

class UpdateTmForm : public forms::FormHooks {
 public:
  runtime::WindowDefinition windowDefinition() const override { return forms::update_tm::windowDefinition(calendar_); }
  int firstField() const override { return kDate; }
  int okButton() const override { return kOk; }
  int cancelButton() const override { return kCancel; }

  // A new appointment is for the contact current in the zorb buffer. A
  // changed one keeps its own person: the appointments browse calls the form
  // too, and there the zorb buffer holds whatever another window left in it
  // (a names browse's locator text, or nothing), not the appointment's
  // contact.
  void opened(runtime::Window& window, std::int32_t request) override {
    if (request == call::kInsert) data::ASS_LAST_NAME.set(data::ZOR_LAST_NAME.get());
    calendar_.open(window);
  }

  QCoro::Task<void> controlEvent(runtime::Window& window) override {
    calendar_.handle(window);
    co_return;
  }

 private:
  forms::Calendar calendar_{kCalendarControls, {{kDate, &data::ASS_MEETD}}};
};

}  // namespace

QCoro::Task<void> UPDATE_TM() {
  UpdateTmForm form;
  co_await forms::runUpdateForm(forms::kUpdateTmSettings, form);
}
