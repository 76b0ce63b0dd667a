// The month calendar a form carries beside its date entries. The form's
// window definition holds the calendar's fixed controls (the year and month
// entries with their arrow buttons, the two hidden drop lists and the
// background box); BuildCalendar adds the rest at run time relative to the
// box: the weekday letters, 42 day cells, the weekend boxes, the marker
// behind the chosen day and the click region over the grid.
//
// A click on a day chooses it; a drag from the grid carries the chosen day's
// date (CalDate) with the signature "bscalendar", and a drop on one of the
// form's date entries sets that entry's date. The calendar has no saved
// state: each opening starts on today's month with today chosen.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "data/field.h"
#include "runtime/binding.h"
#include "runtime/window.h"

namespace forms {

// Field numbers of the calendar's controls in the form's window definition.
struct CalendarControls {
  int previousYear;   // B1
  int year;           // entry showing CalYear
  int nextYear;       // B2
  int month;          // entry showing the month name
  int previousMonth;  // B3
  int nextMonth;      // B4
  int yearList;       // hidden drop list of the years
  int monthList;      // hidden drop list of the months
  int background;     // the box whose position is the grid origin
};

// A date entry that takes the calendar's drops, and the date it sets.
struct CalendarDropTarget {
  int field;
  const data::LongField* date;
};

struct CalendarState {
  std::int32_t CalYear = 0;
  std::int32_t CalMonth = 0;  // 1..12 (0 and 13 only for a moment while stepping)
  std::int32_t CalDay = 0;
  std::int32_t CalDate = 0;
  std::int32_t FirstCellOffset = 0;  // empty cells before day 1
  std::int32_t DaysInMonth = 0;
  std::int32_t MarkedDay = 0;        // the day whose cell carries the marker
  std::array<char, 3> monthName{' ', ' ', ' '};
};

class Calendar {
 public:
  static constexpr std::int32_t MinYear = 1802;
  static constexpr std::int32_t MaxYear = 2098;
  static constexpr int kCellWidth = 10;  // dialog units
  static constexpr int kCellHeight = 8;  // dialog units; also the day numbers' font size
  static constexpr int kFirstWeekday = 0;  // Sunday in the first column
  static constexpr char kSignature[] = "bscalendar";
  static constexpr char kMonthListEntries[] = "Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec";

  Calendar(CalendarControls controls, std::vector<CalendarDropTarget> targets);

  // The variables the window definition's year and month entries show.
  runtime::Binding yearBinding() const;
  runtime::Binding monthNameBinding() const;

  // Builds the calendar in the open window, then makes each drop target take
  // the calendar's signature, in the order the form gave them.
  void open(runtime::Window& window);

  // Handles the event if it is one of the calendar's (its buttons, entries,
  // lists, grid clicks, drops on its targets); false otherwise.
  bool handle(runtime::Window& window);

  void BuildCalendar(runtime::Window& window);
  void DrawMonth(runtime::Window& window);
  void MarkDay(runtime::Window& window);

  const CalendarState& state() const { return *state_; }
  // The run-time controls: day cell k (1..42), the weekend box of row r
  // (1..6) and column c (1..7) or 0 when that column is a weekday, the region
  // and the marker; 0 before the calendar is built.
  int dayCell(int k) const;
  int weekendBox(int row, int column) const;
  int region() const { return region_; }
  int marker() const { return marker_; }

 private:
  QPoint cellPosition(int k) const;  // dialog units
  void clicked(runtime::Window& window);
  bool dropped(runtime::Window& window);
  void showRows(runtime::Window& window, int rows);
  void openList(runtime::Window& window, int list, int entry);
  void hideLists(runtime::Window& window);
  void setCellColor(runtime::Window& window, int k, const QColor& color);

  CalendarControls controls_;
  std::vector<CalendarDropTarget> targets_;
  std::unique_ptr<CalendarState> state_;  // the window definition binds to it
  QPoint origin_;                         // the background box's position
  int boxWidth_ = 0;
  std::array<int, 42> cells_{};
  std::array<int, 42> weekendBoxes_{};
  int region_ = 0;
  int marker_ = 0;
};

}  // namespace forms
