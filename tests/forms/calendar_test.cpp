// The month calendar in the appointment form's layout, driven with the mouse:
// the month it opens on, the rows each month needs, the chosen day kept or
// clamped while stepping, the year limits with and without the beep, and
// clicks on the blank cells.
#include "forms/calendar.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include "data/assoc.h"
#include "forms/form_engine.h"
#include "forms/update_tm_window.h"
#include "runtime/date_time.h"
#include "runtime/desktop.h"
#include "tests/forms/form_test_support.h"

namespace {

using namespace formtest;
using namespace forms::update_tm;
using forms::Calendar;

// The day cells' text shows which day is chosen: blue for the marked cell, black for a cell the
// mark has left.
const QColor kBlue{0, 0, 255};
const QColor kBlack{0, 0, 0};

// The calendar of a window with the appointment form's definition, run by a
// loop that hands it every event, as the form does.
struct CalendarRun {
  // The calendar is bound to the date entry and to ASS_MEETD, a field in the shared ASSOC buffer,
  // so what that buffer holds carries over from one test to the next unless it is cleared.
  Calendar calendar{kCalendarControls, {{kDate, &data::ASS_MEETD}}};
  runtime::Window* window = nullptr;
  bool done = false;
};

// The window lives in this coroutine's frame, and the fixture reaches it through the pointer
// stored in run. That pointer is good only while the loop runs, and run itself must outlive the
// coroutine.
QCoro::Task<void> calendarLoop(CalendarRun* run) {
  runtime::Window window(windowDefinition(run->calendar));
  run->window = &window;
  window.open();
  run->calendar.open(window);
  while (co_await window.accept()) {
    // The fields are refreshed on the open event before the calendar handles that same event.
    if (window.eventCode() == runtime::event::kOpenWindow) forms::refreshWindow(window);
    run->calendar.handle(window);
  }
  run->done = true;
}

class CalendarTest : public ::testing::Test {
 protected:
  // The record is cleared before the loop starts, so the calendar opens with no meeting date left
  // by an earlier test. The wait is for the window pointer, which every helper below dereferences;
  // the pump then lets the opening events run.
  void SetUp() override {
    data::clearRecord(data::ASSOC);
    runtime::start([this] { return calendarLoop(&run); });
    ASSERT_TRUE(pumpUntil([this] { return run.window != nullptr; }));
    pump();
  }
  // Closing makes accept() return false and ends the loop. Waiting for done matters because the
  // coroutine writes through a pointer to run, which is destroyed with the fixture.
  void TearDown() override {
    run.window->post(runtime::event::kCloseWindow);
    EXPECT_TRUE(pumpUntil([this] { return run.done; }));
  }

  const forms::CalendarState& state() const { return run.calendar.state(); }
  QWidget* widget(int field) const { return run.window->control(field)->widget(); }
  runtime::DialogUnits units() const { return runtime::DialogUnits(run.window->surface()->font()); }

  // Opens the list through its entry, as a click on the entry does, types
  // the entry's text into the list that dropped down and takes it with Enter.
  void choose(int entryField, int listField, const QString& entry) {
    run.window->select(kTime);  // the entry must be entered anew to be selected
    pump();
    // The list is hidden until its entry is entered; the click must both show the combo box and
    // drop its view down. Taking a value with Enter hides it again, which the last check confirms.
    QTest::mouseClick(widget(entryField), Qt::LeftButton);
    pump();
    auto* list = qobject_cast<QComboBox*>(widget(listField));
    ASSERT_TRUE(list->isVisible());
    ASSERT_TRUE(list->view()->isVisible()) << "the list did not drop down";
    EXPECT_EQ(list->currentText(), run.window->text(entryField)) << "the shown entry is highlighted";
    list->view()->keyboardSearch(QString());  // typed faster than a person, the last search would go on
    QTest::keyClicks(list->view(), entry);
    ASSERT_EQ(list->view()->currentIndex().data().toString(), entry);
    QTest::keyClick(list->view(), Qt::Key_Return);
    pump();
    EXPECT_FALSE(list->isVisible());
  }

  // Goes through both lists as a user would, year first and then month. The month's name is cut
  // from the string by position: March starts at (3 - 1) * 3 = 6 and gives "Mar". The day is not
  // set here, so a test that depends on it clicks a cell afterwards.
  void showMonth(int year, int month) {
    choose(kYear, kYearList, QString::number(year));
    choose(kMonth, kMonthList, QString("JanFebMarAprMayJunJulAugSepOctNovDec").mid((month - 1) * 3, 3));
    ASSERT_EQ(state().CalYear, year);
    ASSERT_EQ(state().CalMonth, month);
  }

  // The middle of cell k, clicked in the region over the grid.
  void clickCell(int k) {
    // Cells are numbered from 1, seven to a row, each 10 by 8 dialog units, with the grid's corner
    // at (120, 35). Cell 10 is in the third column of the second row, so its middle is (120 + 20 +
    // 5, 35 + 8 + 4) = (145, 47). The region's position is subtracted because mouseClick takes
    // coordinates relative to the widget clicked.
    const QPoint cellMiddle(120 + 10 * ((k - 1) % 7) + 5, 35 + 8 * ((k - 1) / 7) + 4);
    QWidget* region = widget(run.calendar.region());
    QTest::mouseClick(region, Qt::LeftButton, {}, units().toPixels(cellMiddle) - region->pos());
    pump();
  }

  void press(int button) {
    QTest::mouseClick(widget(button), Qt::LeftButton);
    pump();
  }

  QString cellText(int k) const { return run.window->text(run.calendar.dayCell(k)); }
  QColor cellColor(int k) const { return widget(run.calendar.dayCell(k))->palette().color(QPalette::WindowText); }
  // Turns the marked day into its cell number: with 5 blank cells before the 1st, day 5 is in cell
  // 10.
  int markedCell() const { return state().FirstCellOffset + state().MarkedDay; }

  DataDirectory directory;
  CalendarRun run;
};

TEST_F(CalendarTest, OpensOnTodaysMonthWithTodayMarked) {
  const runtime::DateParts today = runtime::dateParts(runtime::today());
  EXPECT_EQ(state().CalDate, runtime::today());
  EXPECT_EQ(state().CalDay, today.day);
  EXPECT_EQ(state().MarkedDay, today.day);
  EXPECT_EQ(run.window->text(kYear), QString::number(today.year));
  EXPECT_EQ(run.window->text(kMonth), QString("JanFebMarAprMayJunJulAugSepOctNovDec").mid((today.month - 1) * 3, 3));
  EXPECT_EQ(cellText(markedCell()), QString::number(today.day));
  EXPECT_EQ(cellColor(markedCell()), kBlue);
  // The marker sits on the cell's top left corner, so this is the formula of clickCell without the
  // half-cell added.
  const QPoint markedAt = units().toPixels(QPoint(120 + 10 * ((markedCell() - 1) % 7), 35 + 8 * ((markedCell() - 1) / 7)));
  EXPECT_EQ(widget(run.calendar.marker())->pos(), markedAt);

  auto* years = qobject_cast<QComboBox*>(widget(kYearList));
  // Both limits are included: 2098 - 1802 + 1 = 297 entries, the last at index 296.
  ASSERT_EQ(years->count(), 297);
  EXPECT_EQ(years->itemText(0), "1802");
  EXPECT_EQ(years->itemText(296), "2098");
  EXPECT_FALSE(years->isVisible());
  EXPECT_FALSE(widget(kMonthList)->isVisible());
  // Seven columns of 10 units plus 4 for the box around them.
  EXPECT_EQ(widget(kCalendarBox)->width(), units().toPixelsX(74));
}

// The offset is the number of blank cells before the 1st, counting from Sunday as 0. The rows are
// offset plus days, divided by 7 and rounded up: March 2002 has 5 + 31 = 36 cells and needs 6
// rows, while February 2015 has 0 + 28 and needs 4.
struct MonthLayout {
  int year, month;
  int offset, days, rows;
};

void PrintTo(const MonthLayout& m, std::ostream* out) { *out << m.month << "/" << m.year; }

class MonthLayouts : public CalendarTest, public ::testing::WithParamInterface<MonthLayout> {};

TEST_P(MonthLayouts, ShowEveryDayInTheRowsTheMonthNeeds) {
  const MonthLayout m = GetParam();
  showMonth(m.year, m.month);
  EXPECT_EQ(state().FirstCellOffset, m.offset);
  EXPECT_EQ(state().DaysInMonth, m.days);
  // All 42 cells are checked, so a number left over from the month shown before would be found in
  // a cell that must now be blank.
  for (int k = 1; k <= 42; ++k) {
    const int day = k - m.offset;
    EXPECT_EQ(cellText(k), day >= 1 && day <= m.days ? QString::number(day) : QString()) << "cell " << k;
  }
  EXPECT_EQ(widget(kCalendarBox)->height(), units().toPixelsY(8 * m.rows + 4));
  EXPECT_EQ(widget(run.calendar.region())->height(), units().toPixelsY(8 * m.rows));
  // No month needs fewer than four rows, so only the weekend boxes of rows 5 and 6 come and go.
  for (int row = 1; row <= 6; ++row) {
    for (int column : {1, 7}) {
      EXPECT_EQ(widget(run.calendar.weekendBox(row, column))->isVisible(), row <= std::max(m.rows, 4))
          << "row " << row << " column " << column;
    }
  }
  // A column that is not a weekend has no box, which is reported as 0.
  EXPECT_EQ(run.calendar.weekendBox(1, 2), 0);
}

INSTANTIATE_TEST_SUITE_P(Calendar, MonthLayouts,
                         ::testing::Values(MonthLayout{2015, 2, 0, 28, 4},   // starts on Sunday, 28 days
                                           MonthLayout{2002, 3, 5, 31, 6},   // 31 days from a Friday
                                           MonthLayout{2015, 4, 3, 30, 5},
                                           MonthLayout{2000, 2, 2, 29, 5},   // 2000 is a leap year
                                           MonthLayout{1900, 2, 4, 28, 5}));  // 1900 is not

// A start date, the button pressed and the date expected after it.
struct Step {
  int year, month, day;
  int button;
  int toYear, toMonth, toDay;
};

void PrintTo(const Step& s, std::ostream* out) { *out << s.month << "/" << s.day << "/" << s.year << " button " << s.button; }

class Steps : public CalendarTest, public ::testing::WithParamInterface<Step> {};

TEST_P(Steps, KeepTheChosenDayOrClampItToTheMonth) {
  const Step s = GetParam();
  showMonth(s.year, s.month);
  // The day that showMonth leaves depends on the date the test runs, so the starting day is chosen
  // explicitly.
  clickCell(state().FirstCellOffset + s.day);
  ASSERT_EQ(state().CalDay, s.day);
  const int before = markedCell();
  press(s.button);
  EXPECT_EQ(state().CalYear, s.toYear);
  EXPECT_EQ(state().CalMonth, s.toMonth);
  EXPECT_EQ(state().CalDay, s.toDay);
  EXPECT_EQ(state().MarkedDay, s.toDay);
  // makeDate takes day, month, year, unlike the order of the fields in Step.
  EXPECT_EQ(state().CalDate, runtime::makeDate(s.toDay, s.toMonth, s.toYear));
  EXPECT_EQ(cellColor(markedCell()), kBlue);
  // The old cell must lose its colour only if the mark moved to another one. From January 31, 2015
  // it moves from cell 4 + 31 = 35 to cell 0 + 28 = 28 in February.
  if (before != markedCell()) EXPECT_EQ(cellColor(before), kBlack);
}

INSTANTIATE_TEST_SUITE_P(Calendar, Steps,
                         ::testing::Values(Step{2015, 1, 31, kNextMonth, 2015, 2, 28},
                                           Step{2016, 1, 31, kNextMonth, 2016, 2, 29},
                                           Step{2015, 3, 31, kNextMonth, 2015, 4, 30},
                                           Step{2015, 1, 15, kPreviousMonth, 2014, 12, 15},
                                           Step{2015, 12, 31, kNextMonth, 2016, 1, 31},
                                           Step{2016, 2, 29, kNextYear, 2017, 2, 28},
                                           Step{2016, 2, 29, kPreviousYear, 2015, 2, 28}));

TEST_F(CalendarTest, StopsAtTheYearLimitsAndBeepsOnlyAtTheMonthLimit) {
  showMonth(1802, 1);
  // The counter keeps running, so the checks compare with its value at this point. Choosing from
  // the lists must not beep either, or the later count of beeps + 2 would be off.
  const int beeps = runtime::beepsSounded();
  const std::int32_t shown = state().CalDate;
  press(kPreviousMonth);
  EXPECT_EQ(runtime::beepsSounded(), beeps + 1);
  EXPECT_EQ(state().CalDate, shown);
  // A year step at the limit is ignored silently, whereas the month step before it beeps; neither
  // changes the date.
  press(kPreviousYear);
  EXPECT_EQ(runtime::beepsSounded(), beeps + 1);
  EXPECT_EQ(state().CalDate, shown);
  EXPECT_EQ(run.window->text(kYear), "1802");

  showMonth(2098, 12);
  const std::int32_t last = state().CalDate;
  press(kNextMonth);
  EXPECT_EQ(runtime::beepsSounded(), beeps + 2);
  press(kNextYear);
  EXPECT_EQ(runtime::beepsSounded(), beeps + 2);
  EXPECT_EQ(state().CalDate, last);
  EXPECT_EQ(run.window->text(kYear), "2098");
}

TEST_F(CalendarTest, ClicksOnBlankCellsChangeNothing) {
  showMonth(2002, 3);  // cells 1 to 5 lie before the 1st, 37 to 42 after the 31st
  // Cell 10 holds day 5, since 5 + 5 = 10. This gives a known choice that the clicks on blank
  // cells must leave alone.
  clickCell(10);
  ASSERT_EQ(state().CalDay, 5);
  // These are the first and last blank cells on each side of the month, where an error of one in
  // the range check would show.
  for (int k : {1, 5, 37, 42}) {
    clickCell(k);
    EXPECT_EQ(state().CalDay, 5) << "cell " << k;
    EXPECT_EQ(state().CalDate, runtime::makeDate(5, 3, 2002));
    EXPECT_EQ(cellColor(10), kBlue);
  }
  // Cell 36 holds the 31st, right beside blank cell 37. Taking this click shows that the last day
  // still responds and that the mark leaves cell 10.
  clickCell(36);
  EXPECT_EQ(state().CalDay, 31);
  EXPECT_EQ(cellColor(10), kBlack);
}

}  // namespace
