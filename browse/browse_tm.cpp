// BROWSE_TM: one key-mode list over the appointments by last name. The
// incremental locator works on the last name, which no control shows; the
// date entry only shows the highlighted appointment's date.
#include "browse/browse_tm.h"

#include "browse/browse_window.h"
#include "data/assoc.h"
#include "runtime/called_procedures.h"
#include "runtime/list_events.h"

namespace {

using namespace browse;
using namespace browse_tm;
namespace key = runtime::key;

ListSettings appointmentsList() {
  ListSettings list;
  list.key = data::ASS_BY_LAST_NAME;
  list.rowFields = {&data::ASS_MEETD, &data::ASS_MEETT, &data::ASS_LAST_NAME};
  list.list = kList;
  list.insertButton = kInsert;
  list.changeButton = kChange;
  list.deleteButton = kDelete;
  list.locator = Locator::kIncremental;
  list.locatorField = &data::ASS_LAST_NAME;
  list.registeredKeys = {key::kDoubleClick, key::kBackspace, key::kSpace, key::kInsert, key::kDelete, key::kCtrlEnter};
  list.form = &runtime::calledProcedures().UPDATE_TM;
  return list;
}

BrowseSettings settings() {
  BrowseSettings browse;
  browse.window = windowDefinition();
  browse.mode = ReadingMode::kKey;
  browse.files = {&data::ASSOC};
  browse.lists = {appointmentsList()};
  browse.selectButton = kSelect;
  browse.closeButton = kClose;
  return browse;
}

}  // namespace

QCoro::Task<void> BROWSE_TM() {
  BrowseWindow browse(settings());
  co_await browse.run();
}
