// Windows built from definitions: binding through display pictures, refusal
// of input that does not parse, the accept-all pass, close requests and
// cycling, regaining the focus, tabs, controls made at run time (with the place
// of a click, read-only entries and drop lists that edit no variable) and
// dialog units.
#include "runtime/window.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <cstring>

#include <gtest/gtest.h>

#include "runtime/date_time.h"
#include "tests/support/gui_helpers.h"

namespace {

using namespace runtime;
using testing_gui::pump;
using testing_gui::pumpUntil;

// A record buffer as the data layer keeps one: text and LONG fields.
#pragma pack(push, 1)
struct Record {
  // The fixture fills both text fields with blanks to their last byte and leaves no terminating
  // zero, so the tests build strings from them with an explicit length of 10.
  char name[10];
  std::int32_t date;
  char zip[10];
};
#pragma pack(pop)

// Field numbers that the definition and the tests share. kOnTab2 is the highest number in the
// definition, which the test of run-time controls relies on.
constexpr int kName = 2, kDate = 4, kZip = 6, kOk = 7, kOnTab2 = 12;

WindowDefinition formDefinition(Record& record) {
  WindowDefinition definition;
  definition.label = "TEST$FORMWINDOW";
  definition.title = QStringLiteral("Test Form");
  definition.width = 200;
  definition.height = 120;
  // The bindings point into the caller's record, which therefore has to outlive the window. The
  // entries stand in the order name, date, ZIP, and the accept-all test expects them to be visited
  // in that order. Inside the sheet a kTab begins a page: fields 11 and 12 share the position
  // (104, 70) but belong to different pages.
  definition.controls = {
      {.kind = ControlKind::kPrompt, .field = 1, .text = "&Name:", .x = 4, .y = 4},
      {.kind = ControlKind::kEntry, .field = kName, .picture = "@s10@", .x = 50, .y = 4,
       .use = Binding::text(record.name, sizeof record.name)},
      {.kind = ControlKind::kPrompt, .field = 3, .text = "&Date:", .x = 4, .y = 20},
      {.kind = ControlKind::kEntry, .field = kDate, .picture = "@d2@", .x = 50, .y = 20,
       .use = Binding::number(&record.date)},
      {.kind = ControlKind::kPrompt, .field = 5, .text = "&ZIP:", .x = 4, .y = 36},
      {.kind = ControlKind::kEntry, .field = kZip, .picture = "P#####-####P", .x = 50, .y = 36,
       .use = Binding::text(record.zip, sizeof record.zip)},
      {.kind = ControlKind::kButton, .field = kOk, .text = "OK", .x = 4, .y = 100},
      {.kind = ControlKind::kSheet, .field = 10, .x = 100, .y = 52, .width = 90, .height = 40},
      {.kind = ControlKind::kTab, .text = "One"},
      {.kind = ControlKind::kText, .field = 11, .text = "on the first tab", .x = 104, .y = 70},
      {.kind = ControlKind::kTab, .text = "Two"},
      {.kind = ControlKind::kText, .field = kOnTab2, .text = "on the second tab", .x = 104, .y = 70},
      {.kind = ControlKind::kEndSheet},
  };
  return definition;
}

struct Seen {
  std::vector<Event> events;
  // Runs parallel to events: form pushes to both in the same step, so index n means the same event
  // in each. A test that clears one has to clear the other.
  std::vector<bool> acceptAllFlag;
  Window* window = nullptr;
  bool done = false;
  // Doubles as a switch: a test that sets it to 1 makes the next close request count as the
  // second, which form no longer refuses.
  int closeRequests = 0;
};

// A form loop: OK starts the accept-all pass, completion closes the window;
// the first close request is refused by cycling.
QCoro::Task<void> form(Record* record, Seen* seen) {
  Window window(formDefinition(*record));
  seen->window = &window;
  window.open();
  while (co_await window.accept()) {
    seen->events.push_back(window.event());
    seen->acceptAllFlag.push_back(window.property(kPropAcceptAll));
    switch (window.eventCode()) {
      case event::kAccepted:
        // The pass only begins here. The events of the fields it accepts, and the completion, come
        // back through the same accept loop.
        if (window.field() == kOk) window.acceptAll();
        break;
      case event::kCompleted:
        // This close is counted like one from the user, so it is refused if it is the first. A
        // test that wants the form to end after OK sets closeRequests to 1 beforehand.
        window.post(event::kCloseWindow);
        break;
      case event::kCloseWindow:
        // cycle() keeps the window open after the first request. A later request gets no such
        // answer, so the next accept() returns false and the loop ends.
        if (++seen->closeRequests == 1) window.cycle();
        break;
      default:
        break;
    }
  }
  seen->window = nullptr;
  seen->done = true;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memcpy(record.name, "Smith     ", 10);
    // makeDate takes day, month, year, while the @d2@ picture shows the month first: this date
    // appears as 12/25/2020.
    record.date = makeDate(25, 12, 2020);
    // Nine digits and a blank. The picture P#####-####P shows them as 12345-6789, and a value
    // typed through it is stored with its hyphen, filling the field's ten bytes.
    std::memcpy(record.zip, "123456789 ", 10);
    start([this] { return form(&record, &seen); });
    // The pointer is set before open(), but no co_await lies between the two, so a test that sees
    // it non-null also finds the window opened.
    ASSERT_TRUE(pumpUntil([this] { return seen.window != nullptr; }));
    // The focus tests need the form to be the active window, and the pump lets the activation and
    // the first events reach the loop before the test body starts.
    seen.window->topWidget()->activateWindow();
    pump();
  }
  void TearDown() override {
    if (seen.window) {
      // Makes the close below the second request, so form lets it through. Waiting for done
      // matters because the coroutine holds pointers to record and seen, which die with the
      // fixture.
      seen.closeRequests = 1;
      seen.window->post(event::kCloseWindow);
      pumpUntil([this] { return seen.done; });
    }
  }
  // The cast is unchecked: the field has to be one whose widget is a QLineEdit.
  QLineEdit* entry(int field) { return static_cast<QLineEdit*>(seen.window->control(field)->widget()); }
  // The accepted and completed events seen, in order (focus events aside).
  std::vector<Event> acceptances() const {
    std::vector<Event> found;
    for (const Event& e : seen.events)
      if (e.code == event::kAccepted || e.code == event::kCompleted) found.push_back(e);
    return found;
  }
  // Searches what was recorded since the start or the last clear, so a match can stem from an
  // earlier step. Events of the window itself are looked up with field 0.
  bool sawEvent(int code, int field) {
    for (const Event& e : seen.events)
      if (e.code == code && e.field == field) return true;
    return false;
  }

  Record record{};
  Seen seen;
};

TEST_F(WindowTest, OpensWithEveryControlShowingItsVariable) {
  ASSERT_FALSE(seen.events.empty());
  EXPECT_EQ(seen.events.front().code, event::kOpenWindow);
  // The blanks that pad the record's field are not shown in the entry.
  EXPECT_EQ(entry(kName)->text(), QStringLiteral("Smith"));
  EXPECT_EQ(entry(kDate)->text(), QStringLiteral("12/25/2020"));
  EXPECT_EQ(entry(kZip)->text(), QStringLiteral("12345-6789"));
  // Field 0 addresses the window itself, so its text is the title.
  EXPECT_EQ(seen.window->text(0), QStringLiteral("Test Form"));
}

TEST_F(WindowTest, TypedValueThatDoesNotParseIsRefusedAndKeepsTheFocus) {
  const std::int32_t before = record.date;
  seen.window->select(kDate);
  pump();
  // With the old date selected, the typed characters replace it instead of being added to it.
  entry(kDate)->selectAll();
  QTest::keyClicks(entry(kDate), "13/45/2020");
  QTest::keyClick(entry(kDate), Qt::Key_Tab);
  // A refused value sends no accepted event to the loop, so the message is the sign to wait for.
  // 13/45/2020 fails because 13 is no month and 45 no day.
  ASSERT_TRUE(pumpUntil([&] { return !seen.window->message().isEmpty(); }));
  pump();
  EXPECT_EQ(seen.window->message(), QStringLiteral("Invalid date"));
  EXPECT_EQ(record.date, before);
  EXPECT_EQ(seen.window->focusedField(), kDate);
  EXPECT_FALSE(sawEvent(event::kAccepted, kDate));

  // Buttons still work beside the refused field (a Cancel must); OK's pass
  // stops at the field again.
  QTest::mouseClick(seen.window->control(kOk)->widget(), Qt::LeftButton);
  // The message is still set from the first refusal and can't tell when OK has been handled, so
  // the wait is for OK's own event. The pump then gives the pass time to run into the date again.
  ASSERT_TRUE(pumpUntil([&] { return sawEvent(event::kAccepted, kOk); }));
  pump();
  EXPECT_FALSE(sawEvent(event::kCompleted, 0));
  EXPECT_EQ(seen.window->message(), QStringLiteral("Invalid date"));
  EXPECT_EQ(seen.window->focusedField(), kDate);

  entry(kDate)->selectAll();
  QTest::keyClicks(entry(kDate), "1/2/2021");
  QTest::keyClick(entry(kDate), Qt::Key_Tab);
  ASSERT_TRUE(pumpUntil([&] { return sawEvent(event::kAccepted, kDate); }));
  // 1/2/2021 is read month first, as 2 January.
  EXPECT_EQ(record.date, makeDate(2, 1, 2021));
  EXPECT_TRUE(seen.window->message().isEmpty());
}

TEST_F(WindowTest, AcceptAllStopsAtTheFirstFieldThatDoesNotParse) {
  // setText on the widgets changes what is shown but not the record. The values get there through
  // the pass, field by field.
  entry(kName)->setText(QStringLiteral("Jones"));
  entry(kDate)->setText(QStringLiteral("not a date"));
  entry(kZip)->setText(QStringLiteral("98765-4321"));
  const std::int32_t dateBefore = record.date;
  // Emptied so that OK's event lands at index 0 and the first event of the pass at index 1.
  seen.events.clear();
  seen.acceptAllFlag.clear();

  // Takes the same path through form's switch as a click on OK, without moving the focus by a
  // mouse press.
  seen.window->post(event::kAccepted, kOk);
  ASSERT_TRUE(pumpUntil([&] { return !seen.window->message().isEmpty(); }));
  pump();
  // OK, then the name accepted inside the pass (flag set), then nothing more.
  const std::vector<Event> accepted = acceptances();
  ASSERT_EQ(accepted.size(), 2u);
  EXPECT_EQ(accepted[0].field, kOk);
  EXPECT_EQ(accepted[1].field, kName);
  // Checked in events and not just among the acceptances, because the flags are indexed by
  // position in events.
  EXPECT_EQ(seen.events[1].field, kName);
  EXPECT_TRUE(seen.acceptAllFlag[1]);
  // form records OK's event before it calls acceptAll(), so the flag is still off for it.
  EXPECT_FALSE(seen.acceptAllFlag[0]);
  EXPECT_FALSE(seen.window->acceptingAll());
  EXPECT_EQ(seen.window->message(), QStringLiteral("Invalid date"));
  EXPECT_EQ(seen.window->focusedField(), kDate);
  EXPECT_EQ(std::string(record.name, 10), "Jones     ");
  EXPECT_EQ(record.date, dateBefore);
  EXPECT_EQ(std::string(record.zip, 10), "123456789 ");  // never reached
  EXPECT_FALSE(sawEvent(event::kCompleted, 0));

  entry(kDate)->setText(QStringLiteral("7/4/1999"));
  seen.closeRequests = 1;  // the form's close after completion goes through
  seen.window->post(event::kAccepted, kOk);
  ASSERT_TRUE(pumpUntil([&] { return seen.done; }));  // completed, then closed
  EXPECT_TRUE(sawEvent(event::kCompleted, 0));
  EXPECT_EQ(record.date, makeDate(4, 7, 1999));
  // With the date corrected, the pass gets beyond it and stores the ZIP text that has been waiting
  // in the entry since before the first pass.
  EXPECT_EQ(std::string(record.zip, 10), "98765-4321");
}

TEST_F(WindowTest, CloseBoxPostsACloseThatTheLoopCanRefuse) {
  // Closing the widget, as the close box does, leaves the window standing and reaches the loop as
  // a kCloseWindow event, which form can then refuse.
  seen.window->topWidget()->close();
  ASSERT_TRUE(pumpUntil([&] { return seen.closeRequests == 1; }));
  pump();
  EXPECT_TRUE(seen.window && seen.window->isOpen());  // cycled: it stays

  seen.window->topWidget()->close();
  ASSERT_TRUE(pumpUntil([&] { return seen.done; }));
  EXPECT_EQ(seen.closeRequests, 2);
}

TEST_F(WindowTest, OpeningIsNoRegainedFocusButComingBackIs) {
  ASSERT_TRUE(seen.window->topWidget()->isActiveWindow());
  EXPECT_TRUE(sawEvent(event::kOpenWindow, 0));
  EXPECT_FALSE(sawEvent(event::kGainFocus, 0));

  QWidget other;
  other.show();
  other.activateWindow();
  // The form has to lose the activation first. Without this wait the next activateWindow() could
  // find it still active, and there would be no regained focus to report.
  ASSERT_TRUE(pumpUntil([&] { return other.isActiveWindow(); }));
  seen.window->topWidget()->activateWindow();
  EXPECT_TRUE(pumpUntil([&] { return sawEvent(event::kGainFocus, 0); }));
}

// A form that opens a list of its own thread over itself when the zip entry
// is entered, as a form opens its lookup list, and waits for it to close.
QCoro::Task<void> formWithLookup(Record* record, Seen* seen, Seen* lookup) {
  Window window(formDefinition(*record));
  seen->window = &window;
  window.open();
  while (co_await window.accept()) {
    seen->events.push_back(window.event());
    // Entering the ZIP entry is what opens the list. If the return of the focus were reported as
    // kSelected too, the list would open again as soon as it was closed.
    if (window.eventCode() != event::kSelected || window.field() != kZip) continue;
    WindowDefinition definition;
    definition.label = "TEST_LOOKUP$BROWSEWINDOW";
    definition.width = 80;
    definition.height = 60;
    definition.controls = {{.kind = ControlKind::kButton, .field = 1, .text = "Close", .x = 4, .y = 40}};
    Window list(definition);
    lookup->window = &list;
    list.open();
    while (co_await list.accept()) lookup->events.push_back(list.event());
    lookup->window = nullptr;
  }
  seen->window = nullptr;
  seen->done = true;
}

TEST(WindowOverWindow, TheFocusComesBackToItsControlAsAReturnNotAsANewEntering) {
  Record record{};
  Seen form, lookup;
  start([&] { return formWithLookup(&record, &form, &lookup); });
  ASSERT_TRUE(pumpUntil([&] { return form.window != nullptr; }));
  pump();
  // The click moves the focus into the ZIP entry, and the kSelected event that follows opens the
  // list.
  QTest::mouseClick(form.window->control(kZip)->widget(), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return lookup.window != nullptr; }));
  pump();
  // The older window refuses input while the list is open. Qt takes the focus away from a widget
  // that is disabled, so the focus has to be put back once the list is gone.
  EXPECT_FALSE(form.window->control(kZip)->widget()->isEnabled());
  // Taken while the list is open, so the events compared below are those the form received after
  // this point.
  const std::size_t before = form.events.size();

  lookup.window->post(event::kCloseWindow);
  ASSERT_TRUE(pumpUntil([&] { return lookup.window == nullptr; }));
  ASSERT_TRUE(pumpUntil([&] { return form.window->topWidget()->isActiveWindow(); }));
  pump();
  // The window's own record of the focused field and Qt's focus widget are checked separately, as
  // one could be right without the other.
  EXPECT_EQ(form.window->focusedField(), kZip);
  EXPECT_EQ(QApplication::focusWidget(), form.window->control(kZip)->widget());
  // The form saw itself come back, and the zip entry was not entered anew:
  // the list did not open again.
  std::vector<int> codes;
  for (std::size_t n = before; n < form.events.size(); ++n) codes.push_back(form.events[n].code);
  EXPECT_EQ(codes, std::vector<int>{event::kGainFocus});
  EXPECT_EQ(lookup.window, nullptr);

  form.window->post(event::kCloseWindow);
  EXPECT_TRUE(pumpUntil([&] { return form.done; }));
}

TEST_F(WindowTest, ControlsOnATabShowOnlyWithTheirTab) {
  QWidget* second = seen.window->control(kOnTab2)->widget();
  EXPECT_FALSE(second->isVisible());
  EXPECT_TRUE(seen.window->control(11)->widget()->isVisible());
  // Selecting a control on a page that is not in front brings its page forward. The sheet switches
  // at once, so no pump is needed before the checks.
  seen.window->select(kOnTab2);
  EXPECT_TRUE(second->isVisible());
  EXPECT_FALSE(seen.window->control(11)->widget()->isVisible());
  // The second page stays in front here, so the control disappears because it is hidden itself and
  // not because of its tab.
  seen.window->hide(kOnTab2);
  EXPECT_FALSE(second->isVisible());
}

TEST_F(WindowTest, RegionMadeAtRunTimeReportsItsClicks) {
  ControlDefinition region;
  region.kind = ControlKind::kRegion;
  region.x = 10;
  region.y = 60;
  region.width = 30;
  region.height = 20;
  const int field = seen.window->createControl(region);
  // The region was given no field, so createControl picks one. It lies above the highest number of
  // the definition and so can't clash with a control already there.
  EXPECT_GT(field, kOnTab2);
  QWidget* widget = seen.window->control(field)->widget();
  DialogUnits units(seen.window->surface()->font());
  // The region spans 10 to 40 across and 60 to 80 down, so (25, 70) is its middle. toPixels gives
  // a position in the window, and subtracting the widget's own makes it relative to the widget, as
  // QTest expects. The extra pixel keeps rounding from turning the click back into 24 or 69 units.
  const QPoint clickedAt = units.toPixels(QPoint(25, 70)) - widget->pos() + QPoint(1, 1);
  QTest::mouseClick(widget, Qt::LeftButton, {}, clickedAt);
  ASSERT_TRUE(pumpUntil([&] { return sawEvent(event::kAccepted, field); }));
  // Where the click was goes with its event, whatever the mouse does after.
  const Event clicked = acceptances().back();
  ASSERT_TRUE(clicked.mouse.has_value());
  EXPECT_EQ(*clicked.mouse, (MousePoint{25, 70}));
}

TEST_F(WindowTest, ReadOnlyEntryAndUnboundDropListReportWithoutStoring) {
  Window& w = *seen.window;
  std::int32_t shown = 2026;
  const int readOnly = w.createControl({.kind = ControlKind::kEntry, .picture = "n4", .x = 4, .y = 60,
                                        .flags = kReadOnly, .use = Binding::number(&shown)});
  const int choices = w.createControl({.kind = ControlKind::kDropList, .text = "Jan|Feb|Mar", .x = 4, .y = 80});
  EXPECT_EQ(entry(readOnly)->text(), QStringLiteral("2026"));
  QTest::mouseClick(entry(readOnly), Qt::LeftButton);
  // A read-only entry still takes the focus and reports being entered, though typing leaves its
  // text alone.
  ASSERT_TRUE(pumpUntil([&] { return sawEvent(event::kSelected, readOnly); }));
  QTest::keyClicks(entry(readOnly), "12");
  EXPECT_EQ(entry(readOnly)->text(), QStringLiteral("2026"));

  w.setChoices(choices, {"1802", "1803", "1804"});
  // Choices count from 1, so 2 is 1803 in the list just set. One press of Down moves to 3, which
  // is 1804.
  w.setChoice(choices, 2);
  EXPECT_EQ(w.choice(choices), 2);
  QWidget* list = w.control(choices)->widget();
  list->setFocus();
  QTest::keyClick(list, Qt::Key_Down);
  ASSERT_TRUE(pumpUntil([&] { return sawEvent(event::kAccepted, choices); }));
  EXPECT_EQ(w.choice(choices), 3);
  EXPECT_EQ(w.text(choices), QStringLiteral("1804"));

  QTest::mouseClick(w.control(kOk)->widget(), Qt::LeftButton);  // the accept-all pass passes both by
  ASSERT_TRUE(pumpUntil([&] { return sawEvent(event::kCompleted, 0); }));
  EXPECT_FALSE(sawEvent(event::kAccepted, readOnly));
  // The digits typed into the read-only entry and the pass have both left its variable as it was.
  EXPECT_EQ(shown, 2026);
}

TEST_F(WindowTest, PropertiesChangeTheirControl) {
  Window& w = *seen.window;
  w.setText(1, QStringLiteral("&Surname:"));
  EXPECT_EQ(w.text(1), QStringLiteral("&Surname:"));
  // The label keeps the ampersand in its text. It marks the access letter and is not removed when
  // the text is set or read back.
  EXPECT_EQ(static_cast<QLabel*>(w.control(1)->widget())->text(), QStringLiteral("&Surname:"));

  w.setFont(kName, FontSpec{QStringLiteral("Arial"), 14, true});
  EXPECT_EQ(entry(kName)->font().pointSize(), 14);
  EXPECT_TRUE(entry(kName)->font().bold());

  w.setColors(kName, QColor(Qt::red), QColor(Qt::yellow));
  // For an entry the first colour goes to the palette's Text role and the second to Base, the
  // background of the typing area.
  EXPECT_EQ(entry(kName)->palette().color(QPalette::Text), QColor(Qt::red));
  EXPECT_EQ(entry(kName)->palette().color(QPalette::Base), QColor(Qt::yellow));

  DialogUnits units(w.surface()->font());
  w.setSize(kName, 60, 14);
  // setSize takes dialog units, so 60 by 14 has to be converted with the window's font before it
  // can be compared with the widget's pixels.
  EXPECT_EQ(entry(kName)->size(), units.toPixels(QSize(60, 14)));

  w.disable(kOk);
  EXPECT_FALSE(w.control(kOk)->widget()->isEnabled());
  w.enable(kOk);
  EXPECT_TRUE(w.control(kOk)->widget()->isEnabled());

  w.setText(0, QStringLiteral("Renamed"));
  EXPECT_EQ(w.topWidget()->windowTitle(), QStringLiteral("Renamed"));
}

TEST_F(WindowTest, MousePositionIsInDialogUnitsOfTheWindow) {
  DialogUnits units(seen.window->surface()->font());
  // The extra pixel puts the pointer inside the unit and not on its edge, where rounding to whole
  // pixels could make it read back as 39 or 29.
  QCursor::setPos(seen.window->surface()->mapToGlobal(units.toPixels(QPoint(40, 30)) + QPoint(1, 1)));
  EXPECT_EQ(seen.window->mousePosition(), QPoint(40, 30));
}

TEST_F(WindowTest, PlacesControlsInDialogUnitsOfTheWindowFont) {
  DialogUnits units(seen.window->surface()->font());
  QWidget* date = seen.window->control(kDate)->widget();
  EXPECT_EQ(date->pos(), units.toPixels(QPoint(50, 20)));
  seen.window->setPosition(kDate, 60, 30);
  EXPECT_EQ(date->pos(), units.toPixels(QPoint(60, 30)));
  QFontMetricsF metrics(seen.window->surface()->font());
  // x: the average width of the 52 letters (wider than the font's own average).
  const double letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // A horizontal unit is a quarter of the average letter width. 416 units are thus 104 letters, or
  // twice the 52 measured here. Going so far out keeps a small error in the average from vanishing
  // in the rounding to pixels.
  EXPECT_EQ(units.toPixelsX(416), qRound(letters * 2));
  // A vertical unit is an eighth of the font height, so 800 units make 100 heights.
  EXPECT_EQ(units.toPixelsY(800), qRound(metrics.height() * 100));
}

}  // namespace

namespace {

using namespace runtime;
using testing_gui::pump;
using testing_gui::pumpUntil;

// A window with a menu bar of its own shows its items' messages in its own
// status bar and reports the items by their fields.
QCoro::Task<void> previewLike(Window** shown, std::vector<int>* fields) {
  WindowDefinition definition;
  definition.label = "TEST$PREVIEWWINDOW";
  definition.title = QStringLiteral("Preview");
  definition.width = 150;
  definition.height = 90;
  definition.statusBar = true;
  MenuItemDefinition next;
  next.text = QStringLiteral("&Next Page!");
  next.field = 5;
  next.message = QStringLiteral("View the next page(s) of this report");
  MenuItemDefinition cancel;
  cancel.text = QStringLiteral("&Cancel!");
  cancel.field = 1;
  cancel.message = QStringLiteral("Cancel the printing of this report");
  // The items stand directly on the bar without a menu above them, so triggering one is enough to
  // report its field.
  definition.menu = {cancel, next};
  Window window(definition);
  *shown = &window;
  window.open();
  while (co_await window.accept())
    if (window.eventCode() == event::kAccepted) fields->push_back(window.field());
  *shown = nullptr;
}

TEST(WindowMenu, OwnMenuBarReportsItsItemsAndShowsTheirMessages) {
  Window* window = nullptr;
  std::vector<int> fields;
  start([&] { return previewLike(&window, &fields); });
  ASSERT_TRUE(pumpUntil([&] { return window != nullptr; }));
  ASSERT_NE(window->statusBar(), nullptr);
  QAction* next = window->menuItem(5);
  ASSERT_NE(next, nullptr);
  auto* bar = window->topWidget()->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  bar->setActiveAction(next);  // highlighted, as the mouse or the keyboard does it
  pump();
  EXPECT_EQ(window->statusBar()->currentMessage(), QStringLiteral("View the next page(s) of this report"));
  next->trigger();
  // Triggering the action does not run the window's loop on the spot. The field arrives when the
  // coroutine is resumed by the pump.
  ASSERT_TRUE(pumpUntil([&] { return !fields.empty(); }));
  EXPECT_EQ(fields, std::vector<int>{5});
  // The same disable() that works on controls finds menu items by their field.
  window->disable(1);
  EXPECT_FALSE(window->menuItem(1)->isEnabled());
  window->post(event::kCloseWindow);
  ASSERT_TRUE(pumpUntil([&] { return window == nullptr; }));
}

}  // namespace

namespace {

using namespace runtime;
using testing_gui::pumpUntil;

struct StoreCase {
  const char* picture;
  // Chooses which expectation counts: expectedText when true, expectedLong when false. The other
  // one is not looked at.
  bool textField;  // a STRING(10) field, else a LONG
  const char* typed;
  // Compared with the whole field, so it has to hold ten characters including the padding.
  std::string expectedText;
  std::int32_t expectedLong;
};

// Opens a one-entry window, types into it and runs the accept-all pass.
QCoro::Task<void> typeAndAccept(Binding use, std::string picture, QString typed, bool* completed,
                                ControlKind kind = ControlKind::kEntry, QString* shownFirst = nullptr) {
  WindowDefinition definition;
  definition.label = "TEST$ENTRYWINDOW";
  definition.width = 120;
  definition.height = 30;
  ControlDefinition entry;
  entry.kind = kind;
  entry.field = 1;
  entry.picture = picture;
  entry.width = 100;
  entry.height = 24;
  entry.use = use;
  definition.controls = {entry};
  Window window(definition);
  window.open();
  // Has to be read before setText below replaces what the binding put on show.
  if (shownFirst) *shownFirst = window.control(1)->text();
  window.control(1)->setText(typed);
  // Called before the first accept(), so the pass is already waiting when the loop begins to take
  // events.
  window.acceptAll();
  while (co_await window.accept()) {
    if (window.eventCode() == event::kCompleted) {
      *completed = true;
      // Leaves without a close request, and the window is destroyed with the coroutine. When a
      // value is refused no completion comes, and the loop goes on until someone posts a close.
      break;
    }
  }
}

class StoreThroughPicture : public ::testing::TestWithParam<StoreCase> {};

TEST_P(StoreThroughPicture, TypedTextIsStoredAsThePictureReadsIt) {
  const StoreCase c = GetParam();
  char text[10];
  // Filled with a character that no case expects, so a byte the store fails to pad shows up in the
  // comparison.
  std::memset(text, '*', sizeof text);
  std::int32_t number = -1;
  Binding use = c.textField ? Binding::text(text, sizeof text) : Binding::number(&number);
  bool completed = false;
  // The binding, picture and typed text are passed by value and live in the coroutine. What it
  // still reaches in this function is the bound variable and completed, hence the wait for
  // completion before returning.
  start([&] { return typeAndAccept(use, c.picture, QString::fromLatin1(c.typed), &completed); });
  ASSERT_TRUE(pumpUntil([&] { return completed; }));
  if (c.textField) EXPECT_EQ(std::string(text, sizeof text), c.expectedText);
  else EXPECT_EQ(number, c.expectedLong);
}

// In the case of a date kept as text, the formatted date has nine characters and one blank is
// appended to fill the ten bytes. The last case has an empty picture and still reads -42 into a
// LONG.
INSTANTIATE_TEST_SUITE_P(
    Pictures, StoreThroughPicture,
    ::testing::Values(StoreCase{"@s10@", true, "Jones", "Jones     ", 0},
                      StoreCase{"@d2@", false, "7/4/1999", "", makeDate(4, 7, 1999)},
                      StoreCase{"@d2@", true, "7/4/1999",
                                DisplayPicture::fromSpec("d2")->format(makeDate(4, 7, 1999)).append(1, ' '), 0},
                      StoreCase{"@n4@", false, "123", "", 123},
                      StoreCase{"@t3@", false, "2:30PM", "", makeTime(14, 30, 0, 0)},
                      StoreCase{"P#####-####P", true, "12345-6789", "12345-6789", 0},
                      StoreCase{"", false, "-42", "", -42}));

TEST(MultiLineText, MemoKeepsCrLfLinesAndIsPaddedWithBlanks) {
  char memo[20];
  std::memcpy(memo, "one\r\ntwo           ", sizeof memo);
  QString shown;
  bool completed = false;
  start([&] {
    return typeAndAccept(Binding::text(memo, sizeof memo), "", QStringLiteral("three\nfour"), &completed,
                         ControlKind::kMultiLineText, &shown);
  });
  ASSERT_TRUE(pumpUntil([&] { return completed; }));
  // The control works with plain line feeds and without the trailing blanks, while the memo in
  // memory keeps CR LF.
  EXPECT_EQ(shown, QStringLiteral("one\ntwo"));
  // The typed line feed is stored as CR LF, so the text takes 5 + 2 + 4 = 11 bytes and nine blanks
  // fill the memo to 20.
  std::string expected = "three\r\nfour";
  expected.resize(sizeof memo, ' ');
  EXPECT_EQ(std::string(memo, sizeof memo), expected);
}

TEST(MultiLineText, TextLongerThanTheMemoIsRefusedAndLosesNothing) {
  char memo[10];
  std::memcpy(memo, "short     ", sizeof memo);
  bool completed = false;
  start([&] {
    // The text has 19 characters and the memo holds 10. It is refused as a whole and not cut to
    // fit.
    return typeAndAccept(Binding::text(memo, sizeof memo), "", QStringLiteral("far too long for it"), &completed,
                         ControlKind::kMultiLineText);
  });
  auto entryWindow = [] {
    // typeAndAccept hands out no pointer to its window, so it is found among the open ones by its
    // label. The result is null before it opens and again after it has closed.
    for (Window* window : Window::openWindows())
      if (window->definition().label == "TEST$ENTRYWINDOW") return window;
    return static_cast<Window*>(nullptr);
  };
  ASSERT_TRUE(pumpUntil([&] { return entryWindow() && !entryWindow()->message().isEmpty(); }));
  Window* window = entryWindow();
  EXPECT_EQ(window->message(), QStringLiteral("The text is too long: at most 10 characters fit"));
  EXPECT_FALSE(completed);
  EXPECT_EQ(std::string(memo, sizeof memo), "short     ");
  EXPECT_EQ(window->control(1)->text(), QStringLiteral("far too long for it"));  // still there to correct
  // The refused text has stopped the pass, so a close is what ends the loop. Waiting until the
  // window is gone keeps the coroutine from outliving memo.
  window->post(event::kCloseWindow);
  ASSERT_TRUE(pumpUntil([&] { return entryWindow() == nullptr; }));
}

}  // namespace
