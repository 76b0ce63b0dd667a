// The relation form: the form engine with the RELATIONS file's settings, the
// contact's names and relationship carried into the record, the calendar
// with its two drop targets, and the special-day lookup.
//
// The lookup list's answer says only whether a special day was chosen; the
// form's own response stays what its saves make it, so that closing after a
// lookup never reports a save that did not happen.
#include "forms/update_rel.h"

#include "data/relations.h"
#include "data/specials_days.h"
#include "data/zorb.h"
#include "forms/calendar.h"
#include "forms/form_engine.h"
#include "forms/update_rel_window.h"
#include "runtime/call_state.h"
#include "runtime/called_procedures.h"
#include "runtime/events.h"
#include "zdb/engine_error.h"
#include "zdb/statements.h"

namespace {

using namespace forms::update_rel;

bool specialDayExists() {
  data::SPE_S_DAY.set(data::REL_OTHER2.get());
  statements::GetByKey(data::Specials_Days, data::SPE_KEY_S_DAY);
  return zdb::lastErrorCode() == 0;
}

class UpdateRelForm : public forms::FormHooks {
 public:
  runtime::WindowDefinition windowDefinition() const override { return forms::update_rel::windowDefinition(calendar_); }
  int firstField() const override { return kLastName; }
  int okButton() const override { return kOk; }
  int cancelButton() const override { return kCancel; }

  // Also for a change: the record always takes the names and relationship of
  // the contact current in the zorb buffer.
  void opened(runtime::Window& window, std::int32_t) override {
    data::REL_LAST_NAME.set(data::ZOR_LAST_NAME.get());
    data::REL_FIRST_NAME.set(data::ZOR_FIRST_NAME.get());
    data::REL_RELATION.set(data::ZOR_RELATIONSHIP.get());
    calendar_.open(window);
    if (!runtime::calledProcedures().SDAY_BROWSE) window.disable(kAddSpecialDay);
  }

  QCoro::Task<void> controlEvent(runtime::Window& window) override {
    if (calendar_.handle(window)) co_return;
    const int code = window.eventCode(), field = window.field();
    if (code == runtime::event::kSelected && field == kSpecialDay) {
      if (specialDayExists()) co_return;
      co_await chooseSpecialDay(window);
    } else if (code == runtime::event::kAccepted && field == kAddSpecialDay) {
      data::SPE_S_DAY.set(data::REL_OTHER2.get());
      co_await chooseSpecialDay(window);
    }
  }

 private:
  // The selection list starts on the name the record holds.
  static QCoro::Task<void> chooseSpecialDay(runtime::Window& window) {
    const runtime::Procedure& list = runtime::calledProcedures().SDAY_BROWSE;
    if (!list) co_return;
    CallRequest = call::kSelect;
    co_await list();
    if (CallResponse == call::kCompleted) {
      data::REL_OTHER2.set(data::SPE_S_DAY.get());
      window.display(kSpecialDay);
    }
    forms::refreshWindow(window);
  }

  forms::Calendar calendar_{kCalendarControls, {{kBirthday, &data::REL_BIRTHDAY}, {kAnniversary, &data::REL_ANNIVERSARY}}};
};

}  // namespace

QCoro::Task<void> UPDATE_REL() {
  UpdateRelForm form;
  co_await forms::runUpdateForm(forms::kUpdateRelSettings, form);
}
