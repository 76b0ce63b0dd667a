/*
 * Turns a left press into one click or one drag: the press arms the region, and a long enough move
 * or the release disarms it.
 */
#include "runtime/click_region.h"

#include <QApplication>
#include <QMouseEvent>

#include "runtime/drag_drop.h"

namespace runtime {

void ClickRegion::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressed_ = true;
  pressedAt_ = event->position().toPoint();
  event->accept();
}

void ClickRegion::mouseMoveEvent(QMouseEvent* event) {
  if (!pressed_ || dragSignature.empty() || !(event->buttons() & Qt::LeftButton)) return;
  if ((event->position().toPoint() - pressedAt_).manhattanLength() < QApplication::startDragDistance()) return;
  // Disarmed before the drag starts, so a release that follows cannot count as a click.
  pressed_ = false;
  startDrag(this, {dragSignature, dragText ? dragText() : std::string()});
}

void ClickRegion::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressed_) return;
  pressed_ = false;
  const QPoint at = event->position().toPoint();
  // A release outside the region drops the click.
  if (rect().contains(at) && onClick) onClick(at);
}

}  // namespace runtime
