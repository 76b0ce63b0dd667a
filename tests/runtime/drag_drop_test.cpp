// Drop targets: the 16 signature slots, and drops taken only of a
// registered signature; other drags, text from elsewhere included, refused.
#include "runtime/drag_drop.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>

#include <gtest/gtest.h>

namespace {

using namespace runtime;

// Sends hand-built drag-enter and drop events to a line edit and records whether each came back
// accepted, so no real drag is needed. One test asks a DropTarget directly about its signatures.
// The other goes through offer(), then compares the payloads the target's callback collected with
// what the drag carried.
struct Offered {
  bool accepted;
  bool dropped;
};

// The drop is sent even when the enter event was refused, so a target that checks only the first
// of the two is found out. sendEvent delivers before it returns, so both flags are final when
// read.
Offered offer(QWidget* target, const QMimeData* mime) {
  QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &enter);
  QDropEvent drop(QPoint(2, 2), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &drop);
  return {enter.isAccepted(), drop.isAccepted()};
}

TEST(DropTarget, HasSixteenSlotsEachSignatureOnce) {
  QLineEdit entry;
  DropTarget target(&entry, nullptr);
  EXPECT_FALSE(target.addSignature(""));
  EXPECT_TRUE(target.addSignature("first"));
  EXPECT_TRUE(target.addSignature("first"));  // kept once, no second slot
  // "first" already holds one slot, so s2 to s16 fill the other fifteen. Had the repeated "first"
  // used a slot, s16 would be refused.
  for (int n = 2; n <= kDropSignatureSlots; ++n) EXPECT_TRUE(target.addSignature("s" + std::to_string(n))) << n;
  EXPECT_FALSE(target.addSignature("one too many"));
  EXPECT_FALSE(target.accepts("one too many"));
  EXPECT_TRUE(target.accepts("first"));
  EXPECT_TRUE(target.accepts("s16"));
}

TEST(DropTarget, TakesOnlyItsSignaturesAndPassesOnWhatTheDragCarried) {
  QLineEdit entry;
  std::vector<DragPayload> drops;
  auto* target = new DropTarget(&entry, [&](const DragPayload& payload) { drops.push_back(payload); });
  target->addSignature("bscalendar");

  std::unique_ptr<QMimeData> other(dragMimeData({"another", "1"}));
  EXPECT_FALSE(offer(&entry, other.get()).dropped);
  QMimeData text;
  text.setText("typed elsewhere");
  // A line edit takes plain text drops by itself, so a refusal here shows that the target answers
  // before it does.
  EXPECT_FALSE(offer(&entry, &text).accepted);
  EXPECT_TRUE(entry.text().isEmpty());
  EXPECT_TRUE(drops.empty());

  std::unique_ptr<QMimeData> calendar(dragMimeData({"bscalendar", "82518"}));
  const Offered offered = offer(&entry, calendar.get());
  EXPECT_TRUE(offered.accepted);
  EXPECT_TRUE(offered.dropped);
  const std::vector<DragPayload> expected{{"bscalendar", "82518"}};
  EXPECT_EQ(drops, expected);
  EXPECT_TRUE(entry.text().isEmpty()) << "the drop is the procedure's to handle, not typed text";
}

}  // namespace
