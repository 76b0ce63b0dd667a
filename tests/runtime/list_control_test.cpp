// The list control in a window: rows shown through the column format, the
// visible-row count following the size, the three-state thumb, the scroll
// events and key notifications posted with the list's field number and the
// system's key codes, and registered keys winning over button keys.
#include "runtime/list_control.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "runtime/dialog_units.h"
#include "runtime/list_events.h"
#include "runtime/window.h"
#include "tests/support/gui_helpers.h"

namespace {

using namespace runtime;
using testing_gui::pump;
using testing_gui::pumpUntil;

constexpr int kList = 1, kInsertButton = 2;

// Shared between the window's coroutine, which fills it, and the test, which reads it. The window
// pointer is set only between opening and the end of the accept loop.
struct Seen {
  std::vector<Event> events;
  std::vector<std::pair<int, QString>> keys;
  Window* window = nullptr;
  bool done = false;
};

// Runs the window until accept() ends the loop, recording each event on the way. It writes through
// the pointer to the last line, so the Seen must outlive it.
QCoro::Task<void> listWindow(Seen* seen) {
  WindowDefinition definition;
  definition.label = "TEST$LIST";
  definition.width = 200;
  definition.height = 120;
  ControlDefinition list;
  list.kind = ControlKind::kList;
  list.field = kList;
  // Two columns: the first carries the "M" that makes its edge draggable, the second does not, and
  // the drag test relies on that difference.
  list.text = QStringLiteral("40L|M~Name~@s10@30R~Count~@n4@");
  list.x = 4;
  list.y = 4;
  list.width = 150;
  list.height = 80;
  ControlDefinition insert;
  insert.kind = ControlKind::kButton;
  insert.field = kInsertButton;
  insert.text = QStringLiteral("&Insert");
  // The button claims the same Insert key that a test later registers with the list, so that the
  // two compete for it.
  insert.key = QKeySequence(Qt::Key_Insert);
  insert.x = 4;
  insert.y = 100;
  definition.controls = {list, insert};
  Window window(definition);
  window.open();
  seen->window = &window;
  while (co_await window.accept()) {
    seen->events.push_back(window.event());
    if (window.eventCode() == event::kListKey) {
      // Takes one notification for each key event, which keeps the recorded keys in the order of
      // their events.
      const ListControl::KeyNotification key = listControl(window, kList)->takeKey();
      seen->keys.emplace_back(key.code, key.character);
    }
  }
  // Cleared before the local window is destroyed, so that TearDown does not post to a window that
  // is gone.
  seen->window = nullptr;
  seen->done = true;
}

class ListControlTest : public ::testing::Test {
 protected:
  // The list exists only once the coroutine has run far enough to publish its window, hence the
  // pumping before the lookup. The page is bound here but still empty; tests that need rows call
  // fill().
  void SetUp() override {
    start([this] { return listWindow(&seen); });
    ASSERT_TRUE(pumpUntil([this] { return seen.window != nullptr; }));
    list = listControl(*seen.window, kList);
    ASSERT_NE(list, nullptr);
    list->bind(&page);
    list->setFocus();
    pump();
    // Drops what opening and focusing produced, so that tests can compare the exact events of
    // their own actions.
    seen.events.clear();
  }
  // Asks the accept loop to end and then waits for the coroutine, which still writes into this
  // fixture's Seen.
  void TearDown() override {
    if (seen.window) seen.window->post(event::kCloseWindow);
    pumpUntil([this] { return seen.done; });
  }
  // Replaces the contents: fill(3) leaves rowA, rowB and rowC, numbered 0, 1 and 2.
  void fill(int rows) {
    page.clear();
    for (int n = 0; n < rows; ++n) page.append({{std::string("row") + char('A' + n), n}, "pos"});
  }
  // Codes of the list's own events in order of arrival. Selection events are left out because
  // focus changes would otherwise disturb the exact comparisons.
  std::vector<int> codesSeen() const {
    std::vector<int> codes;
    for (const Event& e : seen.events)
      if (e.field == kList && e.code != event::kSelected) codes.push_back(e.code);
    return codes;
  }

  Seen seen;
  PageBuffer page;
  ListControl* list = nullptr;
};

TEST_F(ListControlTest, ColumnsComeFromTheFormat) {
  ASSERT_TRUE(list->format().ok());
  ASSERT_EQ(list->format().columns.size(), 2u);
  EXPECT_EQ(list->format().columns[0].heading, "Name");
  EXPECT_EQ(list->format().columns[1].alignment, 'R');
}

TEST_F(ListControlTest, AnMColumnsEdgeInTheHeadingCanBeDragged) {
  const int width = list->columnWidth(0);
  const int edge = 1 + width;  // the rows start one pixel in
  QTest::mousePress(list, Qt::LeftButton, {}, QPoint(edge, 4));
  // A move has no button of its own, so the left button is passed as held; this is what makes it a
  // drag.
  QMouseEvent move(QEvent::MouseMove, QPointF(edge + 20, 4), list->mapToGlobal(QPointF(edge + 20, 4)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list, &move);
  QTest::mouseRelease(list, Qt::LeftButton, {}, QPoint(edge + 20, 4));
  EXPECT_EQ(list->columnWidth(0), width + 20);

  // The second column has no "M": its edge stays.
  const int second = list->columnWidth(1);
  // Uses the first column's width as it is after the first drag. With widths of 80 and 30, say,
  // this edge lies at 111.
  const int secondEdge = 1 + list->columnWidth(0) + second;
  QTest::mousePress(list, Qt::LeftButton, {}, QPoint(secondEdge, 4));
  QMouseEvent drag(QEvent::MouseMove, QPointF(secondEdge + 20, 4), list->mapToGlobal(QPointF(secondEdge + 20, 4)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list, &drag);
  QTest::mouseRelease(list, Qt::LeftButton, {}, QPoint(secondEdge + 20, 4));
  EXPECT_EQ(list->columnWidth(1), second);
}

TEST_F(ListControlTest, VisibleRowsFollowTheSizeAndTheListDropsWhatNoLongerFits) {
  const int rows = list->visibleRows();
  ASSERT_GE(rows, 3);
  fill(rows);
  // Doubling makes room without adding rows. The quarter below is taken of the doubled height, so
  // 80 pixels become 160 and then 40, half of the start, and the surplus rows are dropped from the
  // bound page.
  list->resize(list->width(), list->height() * 2);
  EXPECT_GT(list->visibleRows(), rows);
  EXPECT_EQ(page.rowCount(), static_cast<std::size_t>(rows));
  list->resize(list->width(), list->height() / 4);
  EXPECT_LT(list->visibleRows(), rows);
  EXPECT_EQ(page.rowCount(), static_cast<std::size_t>(list->visibleRows()));
}

TEST_F(ListControlTest, TheThumbShowsWhatWasSetNotWhereTheUserClicked) {
  for (int position : {0, 50, 100}) {
    list->setThumb(position);
    EXPECT_EQ(list->thumb(), position);
  }
  list->setThumb(50);
  QScrollBar* bar = list->findChild<QScrollBar*>();
  // Each action asks for movement but is only reported as an event; the thumb stays at the 50 set
  // above until the program sets another position.
  bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
  bar->triggerAction(QAbstractSlider::SliderToMaximum);
  pump();
  EXPECT_EQ(list->thumb(), 50);
  EXPECT_EQ(codesSeen(), (std::vector<int>{event::kPageDown, event::kScrollUp, event::kScrollBottom}));
}

TEST_F(ListControlTest, ScrollKeysBecomeScrollEvents) {
  fill(3);
  for (Qt::Key key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End})
    QTest::keyClick(list, key);
  pump();
  EXPECT_EQ(codesSeen(), (std::vector<int>{event::kScrollUp, event::kScrollDown, event::kPageUp, event::kPageDown,
                                           event::kScrollTop, event::kScrollBottom}));
}

TEST_F(ListControlTest, KeyNotificationsCarryTheSystemsCodesAndTheCharacter) {
  // Insert alone is registered here; the other six cases expect a notification without that.
  list->registerKey(key::kInsert);
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int code;
    QString character;
  };
  // The code names the key and the character what was typed: J without Shift gives 0x4A, the
  // capital's code, together with a small "j".
  const std::vector<Case> cases = {
      {Qt::Key_Backspace, Qt::NoModifier, 0x08, "\b"},
      {Qt::Key_Space, Qt::NoModifier, 0x20, " "},
      {Qt::Key_Insert, Qt::NoModifier, 0x2D, ""},
      {Qt::Key_Delete, Qt::NoModifier, 0x2E, ""},
      {Qt::Key_Return, Qt::ControlModifier, 0x20D, ""},
      {Qt::Key_Ampersand, Qt::ShiftModifier, 0x137, "&"},
      {Qt::Key_J, Qt::NoModifier, 0x4A, "j"},
  };
  for (const Case& c : cases) QTest::keyClick(list, c.key, c.modifiers);
  pump();
  // Stops here on a mismatch, because the loop below indexes both lists with the same number.
  ASSERT_EQ(seen.keys.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(seen.keys[i].first, cases[i].code) << i;
    // The character is compared for the two printing keys "&" and "j"; the remaining cases are
    // checked by code alone.
    if (cases[i].code == 0x137 || cases[i].code == 0x4A) {
      EXPECT_EQ(seen.keys[i].second, cases[i].character) << i;
    }
  }
  // The registered Insert reached the list, not the Insert button.
  for (const Event& e : seen.events) EXPECT_FALSE(e.code == event::kAccepted && e.field == kInsertButton);
}

TEST_F(ListControlTest, MouseButtonsNotifyOnlyWhenRegistered) {
  fill(3);
  // A row is eight vertical dialog units of the list's font. If that is 16 pixels, the point lies
  // at y = 40: past the heading (0 to 15) and the first row (16 to 31), in the middle of the
  // second.
  const int rowHeight = DialogUnits(list->font()).toPixelsY(8);
  const QPoint secondRow(10, rowHeight + rowHeight + rowHeight / 2);  // below the heading line
  QTest::mouseDClick(list, Qt::LeftButton, {}, secondRow);
  QTest::mouseClick(list, Qt::RightButton, {}, secondRow);
  pump();
  EXPECT_TRUE(seen.keys.empty());
  // The highlight counts from 1, so the second row is 2. The click selects even though no mouse
  // key has been notified.
  EXPECT_EQ(list->highlight(), 2);
  EXPECT_EQ(codesSeen().front(), event::kNewSelection);

  // The same two clicks are now repeated, and this time each yields one notification, in the order
  // clicked.
  list->registerKey(key::kDoubleClick);
  list->registerKey(key::kRightButton);
  QTest::mouseDClick(list, Qt::LeftButton, {}, secondRow);
  QTest::mouseClick(list, Qt::RightButton, {}, secondRow);
  pump();
  ASSERT_EQ(seen.keys.size(), 2u);
  EXPECT_EQ(seen.keys[0].first, key::kDoubleClick);
  EXPECT_EQ(seen.keys[1].first, key::kRightButton);
}

}  // namespace
