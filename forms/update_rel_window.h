// The window of the relation form, UPDATE_REL$FORMWINDOW: its definition
// table, bound to the fields of the RELATIONS record buffer and the
// calendar's year and month, and the numbers of the controls the form works
// with.
#pragma once

#include "forms/calendar.h"
#include "runtime/window_definition.h"

namespace forms::update_rel {

enum Field : int {
  kLastName = 2,
  kFirstName = 4,
  kRelation = 6,
  kBirthday = 8,
  kSpecialDay = 10,
  kAddSpecialDay = 11,
  kAnniversary = 13,
  kCancel = 14,
  kOk = 15,
  kCalendarGroup = 16,
  kPreviousYear = 17,
  kYear = 18,
  kNextYear = 19,
  kPreviousMonth = 20,
  kMonth = 21,
  kNextMonth = 22,
  kYearList = 23,
  kMonthList = 24,
  kCalendarBox = 25,
};

inline constexpr CalendarControls kCalendarControls{
    .previousYear = kPreviousYear, .year = kYear, .nextYear = kNextYear, .month = kMonth,
    .previousMonth = kPreviousMonth, .nextMonth = kNextMonth, .yearList = kYearList, .monthList = kMonthList,
    .background = kCalendarBox};

runtime::WindowDefinition windowDefinition(const Calendar& calendar);

}  // namespace forms::update_rel
