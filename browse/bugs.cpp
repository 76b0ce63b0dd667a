// BUGS: one view-mode list over the bug reports by last name, with the
// single-character locate and no popup.
#include "browse/bugs.h"

#include "browse/browse_window.h"
#include "data/bug_report.h"
#include "runtime/called_procedures.h"
#include "runtime/list_events.h"

namespace {

using namespace browse;
using namespace bugs;
namespace key = runtime::key;

// Describes the bug-report browse and runs it until it closes. bugReportsList() ties key, row
// fields, controls and form together, settings() adds window, mode and file, and BUGS() hands the
// result to BrowseWindow.
ListSettings bugReportsList() {
  ListSettings list;
  list.key = data::BUG_KEY_LAST_NAME;
  // The order must match the columns in the list's format: last name, authorization number, bug
  // text.
  list.rowFields = {&data::BUG_LAST_NAME, &data::BUG_AUTHORAZATION_NO, &data::BUG_BUG};
  list.list = kList;
  list.insertButton = kInsert;
  list.changeButton = kChange;
  list.deleteButton = kDelete;
  list.locator = Locator::kSingleCharacter;
  list.locatorField = &data::BUG_LAST_NAME;
  list.registeredKeys = {key::kDoubleClick, key::kInsert, key::kDelete, key::kCtrlEnter};
  list.form = &runtime::calledProcedures().BUGS_UPDATE;
  return list;
}

BrowseSettings settings() {
  BrowseSettings browse;
  browse.window = windowDefinition();
  // View mode goes with the single-character locator set above.
  browse.mode = ReadingMode::kView;
  browse.files = {&data::bug_report};
  browse.lists = {bugReportsList()};
  browse.selectButton = kSelect;
  browse.closeButton = kClose;
  return browse;
}

}  // namespace

QCoro::Task<void> BUGS() {
  // The browse lives in the coroutine, so it survives each wait in run().
  BrowseWindow browse(settings());
  co_await browse.run();
}
