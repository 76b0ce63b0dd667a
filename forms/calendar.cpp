/*
 * Draws a month grid inside a form's window and turns clicks and drops into dates. open() builds
 * the controls and shows today's month; from then on handle() takes the form's events and changes
 * the year, month or day in the shared CalendarState. DrawMonth or MarkDay then brings the date,
 * the cells and the marker back into step. Dates are day numbers, so month lengths, weekdays and
 * year ends come out of arithmetic on them. The form's own date fields are set in dropped().
 */
#include "forms/calendar.h"

#include <charconv>

#include "forms/form_engine.h"
#include "runtime/date_time.h"
#include "runtime/desktop.h"
#include "runtime/events.h"

namespace forms {

namespace {

using runtime::ControlDefinition;
using runtime::ControlKind;

constexpr int W = Calendar::kCellWidth;
constexpr int H = Calendar::kCellHeight;
constexpr char kWeekdayLetters[] = "SMTWTFS";
// Three letters a month without separators: month m starts at (m - 1) * 3, so March is at 6.
constexpr char kMonthNames[] = "JanFebMarAprMayJunJulAugSepOctNovDec";

const QColor kMarkColor{0, 0, 255};
const QColor kBlack{0, 0, 0};
const QColor kWhite{255, 255, 255};
const QColor kLightGrey{192, 192, 192};
const QColor kMidGrey{128, 128, 128};

// The runtime's date functions under the names the calendar's steps use.
std::int32_t DATE(int month, int day, int year) { return runtime::makeDate(day, month, year); }
int DAY(std::int32_t date) { return runtime::dateParts(date).day; }
int MONTH(std::int32_t date) { return runtime::dateParts(date).month; }
int YEAR(std::int32_t date) { return runtime::dateParts(date).year; }

// Maps columns 1 to 7 to weekdays 0 (Sunday) to 6, the index into kWeekdayLetters.
int weekdayOfColumn(int column) { return (Calendar::kFirstWeekday + column - 1) % 7; }

}  // namespace

// The state lives on the heap so that the addresses given to the bindings stay the same if the
// Calendar object is moved.
Calendar::Calendar(CalendarControls controls, std::vector<CalendarDropTarget> targets)
    : controls_(controls), targets_(std::move(targets)), state_(std::make_unique<CalendarState>()) {}

runtime::Binding Calendar::yearBinding() const { return runtime::Binding::number(&state_->CalYear); }

runtime::Binding Calendar::monthNameBinding() const {
  return runtime::Binding::text(state_->monthName.data(), state_->monthName.size());
}

// Returns 0 outside the grid, which setCellColor takes as nothing to colour.
int Calendar::dayCell(int k) const { return k >= 1 && k <= 42 ? cells_[k - 1] : 0; }

int Calendar::weekendBox(int row, int column) const {
  if (row < 1 || row > 6 || column < 1 || column > 7) return 0;
  return weekendBoxes_[7 * (row - 1) + column - 1];
}

// Cell 10 is row 1, column 2 counted from 0, so it lies at origin + (22, 10); the 2 is the inset
// from the box's edge.
QPoint Calendar::cellPosition(int k) const {
  const int row = (k - 1) / 7, column = (k - 1) % 7;
  return origin_ + QPoint(2 + W * column, 2 + H * row);
}

void Calendar::open(runtime::Window& window) {
  BuildCalendar(window);
  for (const CalendarDropTarget& target : targets_) window.addDropSignature(target.field, kSignature);
}

// The controls are made in the order they stack, lowest first: the weekend
// boxes, the marker over them, the day numbers over the marker, and the
// click region over everything so that it gets every click on the grid.
void Calendar::BuildCalendar(runtime::Window& window) {
  // The form places the box; the width becomes 7 * 10 + 4 = 74, and showRows sets the height later
  // for each month.
  for (const ControlDefinition& definition : window.definition().controls) {
    if (definition.field != controls_.background) continue;
    origin_ = {definition.x, definition.y};
    boxWidth_ = 7 * W + 4;
    window.setSize(controls_.background, boxWidth_, definition.height);
  }
  window.setColors(controls_.background, kBlack, kLightGrey);

  for (int column = 1; column <= 7; ++column) {
    window.createControl({.kind = ControlKind::kText,
                          .text = QString(QChar(kWeekdayLetters[weekdayOfColumn(column)])),
                          .x = origin_.x() + 2 + W * (column - 1), .y = origin_.y() - 8, .width = W, .height = H,
                          .flags = runtime::kCentered});
  }
  for (int k = 1; k <= 42; ++k) {
    const int weekday = weekdayOfColumn((k - 1) % 7 + 1);
    // Weekday cells get no box and keep their 0, which is how weekendBox reports them.
    if (weekday != 0 && weekday != 6) continue;
    const QPoint at = cellPosition(k);
    weekendBoxes_[k - 1] = window.createControl({.kind = ControlKind::kBox, .x = at.x(), .y = at.y(), .width = W,
                                                  .height = H, .color = kMidGrey, .background = kMidGrey});
  }
  marker_ = window.createControl({.kind = ControlKind::kBox, .x = origin_.x() + 2, .y = origin_.y() + 2, .width = W,
                                  .height = H, .color = kBlack, .background = kWhite});
  for (int k = 1; k <= 42; ++k) {
    const QPoint at = cellPosition(k);
    cells_[k - 1] = window.createControl({.kind = ControlKind::kText, .x = at.x(), .y = at.y(), .width = W,
                                           .height = H - 1, .font = {.pointSize = H}, .flags = runtime::kCentered});
  }
  // Bound to CalDate, so a drag carries the chosen day as a number, which dropped() reads back
  // from text.
  region_ = window.createControl({.kind = ControlKind::kRegion, .x = origin_.x() + 2, .y = origin_.y() + 2,
                                  .width = 7 * W - 1, .height = 6 * H - 1, .dragSignature = kSignature,
                                  .use = runtime::Binding::number(&state_->CalDate)});

  QStringList years;
  for (int year = MinYear; year <= MaxYear; ++year) years << QString::number(year);
  window.setChoices(controls_.yearList, years);

  CalendarState& s = *state_;
  s.CalDate = runtime::today();
  s.CalYear = YEAR(s.CalDate);
  s.CalMonth = MONTH(s.CalDate);
  s.CalDay = DAY(s.CalDate);
  // Must be set before DrawMonth, which begins by resetting the colour of the marked day's cell.
  s.MarkedDay = s.CalDay;
  DrawMonth(window);
}

// Expects CalYear, CalMonth and CalDay, possibly just stepped out of range, and derives everything
// else from them.
void Calendar::DrawMonth(runtime::Window& window) {
  CalendarState& s = *state_;
  hideLists(window);
  // Has to run while FirstCellOffset still belongs to the old month; afterwards the sum would
  // point at another cell.
  setCellColor(window, s.FirstCellOffset + s.MarkedDay, kBlack);

  // Month 13 needs no step: DATE rolls it into January of the next year.
  if (s.CalMonth == 0) {
    // Stepping back from January 2000 arrives as month 0 of 2000 and becomes December 1999.
    s.CalMonth = 12;
    --s.CalYear;
  } else if (s.CalMonth == 2) {
    // Day 31 becomes 28 in February 2023 and 29 in February 2024. The shortened day is kept, so
    // going on to March stays on 28 or 29.
    if (s.CalDay >= 29) s.CalDay = DAY(DATE(3, 1, s.CalYear) - 1);
  } else if (s.CalMonth == 4 || s.CalMonth == 6 || s.CalMonth == 9 || s.CalMonth == 11) {
    if (s.CalDay == 31) s.CalDay = DAY(DATE(s.CalMonth + 1, 1, s.CalYear) - 1);
  }
  s.CalDate = DATE(s.CalMonth, s.CalDay, s.CalYear);
  // A month starting on Wednesday (3) gives 3 empty cells, with day 1 in cell 4. Adding 7 keeps
  // the result from going negative if the first column is set to a later weekday.
  s.FirstCellOffset = (DATE(MONTH(s.CalDate), 1, YEAR(s.CalDate)) % 7 - kFirstWeekday + 7) % 7;
  s.DaysInMonth = DAY(DATE(MONTH(s.CalDate) + 1, 1, YEAR(s.CalDate)) - 1);

  const int cellsNeeded = s.FirstCellOffset + s.DaysInMonth;
  // Exactly 28 needs a 28-day February starting in the first column. An offset of 3 with 31 days
  // makes 34 and takes 5 rows; 6 with 30 makes 36 and takes 6.
  showRows(window, cellsNeeded == 28 ? 4 : cellsNeeded <= 35 ? 5 : 6);

  // All 42 cells are rewritten so that no number of the previous month remains; clicked() relies
  // on the blanks.
  for (int k = 1; k <= 42; ++k) {
    const int day = k - s.FirstCellOffset;
    window.setText(dayCell(k), day >= 1 && day <= s.DaysInMonth ? QString::number(day) : QString());
  }
  // Read back from the date to settle month 13: a step on from December 2000 ends as month 1 of
  // 2001.
  s.CalYear = YEAR(s.CalDate);
  s.CalMonth = MONTH(s.CalDate);
  std::copy_n(kMonthNames + (s.CalMonth - 1) * 3, 3, s.monthName.begin());
  MarkDay(window);
}

// Rows 1 to 4 keep their weekend boxes in every month, also under empty cells.
void Calendar::showRows(runtime::Window& window, int rows) {
  for (int row = 5; row <= 6; ++row) {
    for (int column = 1; column <= 7; ++column) {
      const int box = weekendBox(row, column);
      if (box == 0) continue;
      if (row <= rows) window.show(box);
      else window.hide(box);
    }
  }
  window.setSize(controls_.background, boxWidth_, rows * H + 4);
  // The region shrinks with the box, so hidden rows take no clicks: 5 rows give a height of 40.
  window.setSize(region_, 7 * W - 1, rows * H);
}

// Callers must first turn the old marked cell black, because MarkedDay is overwritten here and the
// old cell can no longer be found.
void Calendar::MarkDay(runtime::Window& window) {
  CalendarState& s = *state_;
  s.MarkedDay = s.CalDay;
  const int k = s.FirstCellOffset + s.MarkedDay;
  setCellColor(window, k, kMarkColor);
  const QPoint at = cellPosition(k);
  window.setPosition(marker_, at.x(), at.y());
  refreshWindow(window);
}

void Calendar::setCellColor(runtime::Window& window, int k, const QColor& color) {
  if (const int cell = dayCell(k)) window.setColors(cell, color);
}

void Calendar::hideLists(runtime::Window& window) {
  window.hide(controls_.yearList);
  window.hide(controls_.monthList);
}

// Shown over the day letters that lie under it, with the shown entry
// highlighted and its list open.
void Calendar::openList(runtime::Window& window, int list, int entry) {
  window.show(list);
  if (runtime::Control* control = window.control(list)) control->widget()->raise();
  // Entries count from 1.
  window.setChoice(list, entry);
  window.dropDown(list);
}

// A click only chooses the day; the form's dates change by a drop.
void Calendar::clicked(runtime::Window& window) {
  CalendarState& s = *state_;
  hideLists(window);
  const QPoint mouse = window.mousePosition();
  const QPoint regionAt = origin_ + QPoint(2, 2);
  const int row = (mouse.y() - regionAt.y()) / H;
  // The row counts from 0 but the column from 1, hence the added W. A point 25 across and 10 down
  // gives row 1, column 3, which is cell 10.
  const int column = (mouse.x() - regionAt.x() + W) / W;
  // Division rounds toward zero, so a point 3 units above the grid would still give row 0; the
  // coordinates are therefore compared directly.
  if (mouse.y() < regionAt.y() || mouse.x() < regionAt.x() || row > 5 || column > 7) return;
  const QString shown = window.text(dayCell(7 * row + column));
  if (shown.isEmpty()) return;  // a blank before day 1 or after the last day
  s.CalDay = shown.toInt();
  setCellColor(window, s.FirstCellOffset + s.MarkedDay, kBlack);
  s.CalDate = DATE(s.CalMonth, s.CalDay, s.CalYear);
  MarkDay(window);
}

// The target's date becomes the day the drag carried; the entry shows it even
// if the user had typed into it without finishing.
bool Calendar::dropped(runtime::Window& window) {
  for (const CalendarDropTarget& target : targets_) {
    if (target.field != window.field()) continue;
    // A foreign signature still counts as handled, but the date stays as it was.
    if (window.dropSignature() != kSignature) return true;
    const std::string& carried = window.dropText();
    std::int32_t date = 0;
    const auto [end, error] = std::from_chars(carried.data(), carried.data() + carried.size(), date);
    // The whole text must be a number: an empty text or "12a" leaves the date unchanged.
    if (error != std::errc() || end != carried.data() + carried.size()) return true;
    target.date->set(date);
    window.display(target.field);
    refreshWindow(window);
    window.select(target.field);
    return true;
  }
  return false;
}

bool Calendar::handle(runtime::Window& window) {
  CalendarState& s = *state_;
  const int field = window.field();
  switch (window.eventCode()) {
    case runtime::event::kDrop:
      return dropped(window);
    case runtime::event::kSelected:
      // Year 2000 is entry 2000 - 1802 + 1 = 199; the accepted choice is turned back by the
      // reverse sum.
      if (field == controls_.year) openList(window, controls_.yearList, s.CalYear - MinYear + 1);
      else if (field == controls_.month) openList(window, controls_.monthList, s.CalMonth);
      else return false;
      return true;
    case runtime::event::kAccepted:
      break;
    default:
      return false;
  }
  // The test against 0 keeps an event without a field from matching before the region is made.
  if (field == region_ && region_ != 0) {
    clicked(window);
  } else if (field == controls_.yearList) {
    s.CalYear = window.choice(controls_.yearList) + MinYear - 1;
    hideLists(window);
    DrawMonth(window);
  } else if (field == controls_.monthList) {
    // The list starts at January, so the entry number is the month number.
    s.CalMonth = window.choice(controls_.monthList);
    hideLists(window);
    DrawMonth(window);
  } else if (field == controls_.previousYear) {
    // At the first year the click is consumed without effect, whereas the month arrows beep at
    // their limits.
    if (s.CalYear > MinYear) {
      --s.CalYear;
      DrawMonth(window);
    }
  } else if (field == controls_.nextYear) {
    if (s.CalYear < MaxYear) {
      ++s.CalYear;
      DrawMonth(window);
    }
  } else if (field == controls_.previousMonth) {
    // Stops the step to December 1801, which the year list could not show.
    if (s.CalMonth == 1 && s.CalYear == MinYear) {
      runtime::beep();
    } else {
      --s.CalMonth;
      DrawMonth(window);
    }
  } else if (field == controls_.nextMonth) {
    if (s.CalMonth == 12 && s.CalYear == MaxYear) {
      runtime::beep();
    } else {
      ++s.CalMonth;
      DrawMonth(window);
    }
  } else {
    // Lets the form handle events of controls that are not the calendar's.
    return false;
  }
  return true;
}

}  // namespace forms
