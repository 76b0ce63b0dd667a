// BROWSE_NAMES (module zorb002): the names browse "Find & Add New Records".
// The contacts in last-name order with a last-name locator, and for the
// highlighted contact its appointments and its relations' special days, on
// three tabs; each list calls its own update form.
#pragma once

#include <qcoro/qcorotask.h>

#include "runtime/window_definition.h"

// Field numbers of BROWSE_NAMES$BROWSEWINDOW.
namespace browse_names {
enum Field : int {
  kSheet = 1,
  kNamePrompt,
  kNameEntry,
  kNamesList,
  kNamesAdd,
  kNamesChange,
  kNamesDelete,
  kSelect,
  kAppointmentsList,
  kAppointmentsAdd,
  kAppointmentsChange,
  kAppointmentsDelete,
  kSpecialDaysList,
  kSpecialDaysAdd,
  kSpecialDaysChange,
  kSpecialDaysDelete,
  kExit,
};

const runtime::WindowDefinition& windowDefinition();
}  // namespace browse_names

QCoro::Task<void> BROWSE_NAMES();
