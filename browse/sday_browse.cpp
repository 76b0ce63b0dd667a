// SDAY_BROWSE: one view-mode list over the special days by name, with the
// single-character locate and the right-button popup of the record actions.
#include "browse/sday_browse.h"

#include "browse/browse_window.h"
#include "data/specials_days.h"
#include "runtime/called_procedures.h"
#include "runtime/list_events.h"

namespace {

using namespace browse;
using namespace sday_browse;
namespace key = runtime::key;

ListSettings specialDaysList() {
  ListSettings list;
  list.key = data::SPE_KEY_S_DAY;
  list.rowFields = {&data::SPE_S_DAY};
  list.list = kList;
  list.insertButton = kInsert;
  list.changeButton = kChange;
  list.deleteButton = kDelete;
  list.locator = Locator::kSingleCharacter;
  // Without a field here locatorKey ignores typed characters. The character is stored in this
  // field and the search starts from the buffer's key value, so typing M looks for the first key
  // equal to or greater than M.
  list.locatorField = &data::SPE_S_DAY;
  list.popupMenu = true;
  list.registeredKeys = {key::kDoubleClick, key::kRightButton, key::kInsert, key::kDelete, key::kCtrlEnter};
  // The slot's address, not its content: runForm tests the slot at each call, so it may be filled
  // after these settings are built.
  list.form = &runtime::calledProcedures().SDAY;
  return list;
}

BrowseSettings settings() {
  BrowseSettings browse;
  browse.window = windowDefinition();
  browse.mode = ReadingMode::kView;
  browse.files = {&data::Specials_Days};
  browse.lists = {specialDaysList()};
  browse.selectButton = kSelect;
  browse.closeButton = kClose;
  return browse;
}

}  // namespace

QCoro::Task<void> SDAY_BROWSE() {
  BrowseWindow browse(settings());
  // The browse object lives in this coroutine's frame and so outlasts every suspension inside
  // run().
  co_await browse.run();
}
