// Dragging with the mouse in GUI tests. Under a real X server (Xvfb) the
// drag runs as a user makes it: the press and the move on the source start
// Qt's drag loop, which follows the mouse to the target and drops on the
// release. The offscreen platform ends every drag at once without a drop, so
// there the test presses and moves on the source as well (the drag is made
// and carries its data), then hands that drag's data to the target through
// the enter, move and drop events a real drop delivers.
#pragma once

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace testing_gui {

inline bool dragsForReal() { return QGuiApplication::platformName() != QLatin1String("offscreen"); }

// Drags from `from` in the source to the middle of the target and lets go;
// the test checks what the drop did. A source that makes no drag fails.
inline void dragAndDrop(QWidget* source, QPoint from, QWidget* target) {
  const QPoint at = target->rect().center();
  const QPoint moved = from + QPoint(QApplication::startDragDistance() + 4, 0);
  if (dragsForReal()) {
    QPointer<QWidget> guarded(target);
    bool released = false;
    // Runs inside the drag loop that the move below starts.
    QTimer::singleShot(50, target, [guarded, at, &released] {
      QTest::mouseMove(guarded, at);
      QTest::mouseMove(guarded, at + QPoint(1, 0));
      QTest::mouseRelease(guarded, Qt::LeftButton, {}, at);
      released = true;
    });
    QTest::mousePress(source, Qt::LeftButton, {}, from);
    QTest::mouseMove(source, moved);
    EXPECT_TRUE(released) << "the source started no drag";
    return;
  }
  QTest::mousePress(source, Qt::LeftButton, {}, from);
  QTest::mouseMove(source, moved);
  QDrag* drag = source->findChild<QDrag*>();
  if (!drag || !drag->mimeData()) {
    ADD_FAILURE() << "the source started no drag";
    return;
  }
  const QMimeData* mime = drag->mimeData();
  QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  if (enter.isAccepted()) {
    QDragMoveEvent move(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    if (move.isAccepted()) {
      QDropEvent drop(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(target, &drop);
    }
  }
  QTest::mouseRelease(source, Qt::LeftButton, {}, moved);
  delete drag;  // as the drag loop's end would
}

}  // namespace testing_gui
