// BROWSE_NAMES: the three lists of the names browse on the one browse engine.
// The names list is ordered by last name with an incremental locator shown in
// the name entry; the appointments and special-days lists depend on the
// highlighted contact, bound to it by last name without regard to case.
#include "browse/browse_names.h"

#include "browse/browse_window.h"
#include "runtime/called_procedures.h"
#include "data/assoc.h"
#include "data/relations.h"
#include "data/zorb.h"
#include "runtime/list_events.h"
#include "runtime/stored_text.h"
#include "zdb/charset.h"

namespace {

using namespace browse;
using namespace browse_names;
namespace key = runtime::key;

std::string upperTrimmed(std::string text) {
  for (char& c : text) c = static_cast<char>(zdb::charset::toUpper(static_cast<std::uint8_t>(c), zdb::charset::CharSet::kAnsi));
  return runtime::trimmedText(text);
}

// A dependent row belongs to the contact when the last names are the same
// word, whatever the case.
RowCheck samePerson(const data::StringField& lastName) {
  return upperTrimmed(lastName.get()) == upperTrimmed(data::ZOR_LAST_NAME.get()) ? RowCheck::kKeep
                                                                                    : RowCheck::kOutOfRange;
}

// The contact's 15-character last name into a 20-character field, blank padded.
void carryLastName(const data::StringField& lastName) { lastName.set(data::ZOR_LAST_NAME.get()); }

ListSettings namesList() {
  ListSettings list;
  list.key = data::ZOR_KEY_LAST_NAME;
  list.rowFields = {&data::ZOR_LAST_NAME, &data::ZOR_FIRST_NAME, &data::ZOR_TELEPHONE};
  list.list = kNamesList;
  list.insertButton = kNamesAdd;
  list.changeButton = kNamesChange;
  list.deleteButton = kNamesDelete;
  list.followers = {kNameEntry};
  list.locator = Locator::kIncremental;
  list.locatorField = &data::ZOR_LAST_NAME;
  list.registeredKeys = {key::kDoubleClick, key::kBackspace, key::kSpace, key::kInsert, key::kDelete, key::kCtrlEnter};
  list.form = &runtime::calledProcedures().UPDATE_NAMES;
  return list;
}

ListSettings dependentList(const data::StringField& lastName) {
  ListSettings list;
  list.rowCheck = [&lastName] { return samePerson(lastName); };
  list.setRangeStart = [&lastName] { carryLastName(lastName); };
  list.prepareInsert = [&lastName] { carryLastName(lastName); };
  list.keepsThumb = false;
  list.selectsOnDoubleClick = false;
  list.registeredKeys = {key::kDoubleClick, key::kInsert, key::kDelete, key::kCtrlEnter};
  return list;
}

ListSettings appointmentsList() {
  ListSettings list = dependentList(data::ASS_LAST_NAME);
  list.key = data::ASS_BY_LAST_NAME;
  list.rowFields = {&data::ASS_MEETD, &data::ASS_MEETT, &data::ASS_LAST_NAME};
  list.list = kAppointmentsList;
  list.insertButton = kAppointmentsAdd;
  list.changeButton = kAppointmentsChange;
  list.deleteButton = kAppointmentsDelete;
  list.form = &runtime::calledProcedures().UPDATE_TM;
  return list;
}

ListSettings specialDaysList() {
  ListSettings list = dependentList(data::REL_LAST_NAME);
  list.key = data::REL_BY_LAST_NAME;
  list.rowFields = {&data::REL_ANNIVERSARY, &data::REL_OTHER2, &data::REL_LAST_NAME};
  list.list = kSpecialDaysList;
  list.insertButton = kSpecialDaysAdd;
  list.changeButton = kSpecialDaysChange;
  list.deleteButton = kSpecialDaysDelete;
  list.form = &runtime::calledProcedures().UPDATE_REL;
  return list;
}

// The dependent lists read and check against the contact in the zorb record
// buffer. Between events that buffer holds the locator text (for the entry)
// or whatever another thread left there, so it gets the highlighted contact
// back before a dependent list moves.
void bindToHighlightedContact(BrowseWindow& browse, PageList& list) {
  PageList& names = browse.list(0);
  if (&list == &names) return;
  if (names.page().empty()) data::ZOR_LAST_NAME.set({});
  else names.highlightedToBuffer();
}

// The entry shows what has been typed as a locator, not the highlighted name.
void showLocator(BrowseWindow& browse) { data::ZOR_LAST_NAME.set(browse.list(0).locatorText()); }

// The name entry accepted: the page starts at the first contact whose last
// name is equal or greater, and the entry shows that contact's full name.
void nameEntryAccepted(BrowseWindow& browse, int field) {
  if (field != kNameEntry) return;
  PageList& names = browse.list(0);
  const std::string typed = data::ZOR_LAST_NAME.get();
  if (names.page().empty() || typed.find_first_not_of(' ') == std::string::npos) return;
  names.forgetCurrent();
  names.seekRow();
  names.highlightedToBuffer();
  names.setLocator(data::ZOR_LAST_NAME.get());
  browse.syncWindow();
  names.postNewSelection();
}

BrowseSettings settings() {
  BrowseSettings browse;
  browse.window = windowDefinition();
  browse.mode = ReadingMode::kKey;
  browse.files = {&data::ASSOC, &data::RELATIONS, &data::zorb};
  // The refresh handles the names first, so that the dependent lists are
  // checked against the highlighted contact.
  browse.lists = {namesList(), appointmentsList(), specialDaysList()};
  browse.selectButton = kSelect;
  browse.closeButton = kExit;
  browse.afterRefresh = showLocator;
  browse.onAccepted = nameEntryAccepted;
  browse.beforeListEvent = bindToHighlightedContact;
  return browse;
}

}  // namespace

QCoro::Task<void> BROWSE_NAMES() {
  BrowseWindow browse(settings());
  co_await browse.run();
}
