// The window of the appointment form, UPDATE_TM$FORMWINDOW: its definition
// table, bound to the fields of the ASSOC record buffer, its comments memo
// and the calendar's year and month, and the numbers of the controls the
// form works with.
#pragma once

#include "forms/calendar.h"
#include "runtime/window_definition.h"

namespace forms::update_tm {

enum Field : int {
  kDate = 3,
  kTime = 5,
  kLastName = 7,
  kComments = 9,
  kCalendarGroup = 10,
  kPreviousYear = 11,
  kYear = 12,
  kNextYear = 13,
  kMonth = 14,
  kPreviousMonth = 15,
  kNextMonth = 16,
  kYearList = 17,
  kMonthList = 18,
  kCalendarBox = 19,
  kOk = 20,
  kCancel = 21,
};

inline constexpr CalendarControls kCalendarControls{
    .previousYear = kPreviousYear, .year = kYear, .nextYear = kNextYear, .month = kMonth,
    .previousMonth = kPreviousMonth, .nextMonth = kNextMonth, .yearList = kYearList, .monthList = kMonthList,
    .background = kCalendarBox};

runtime::WindowDefinition windowDefinition(const Calendar& calendar);

}  // namespace forms::update_tm
