#include "runtime/control_icons.h"

#include <QPainter>
#include <QPixmap>
#include <QPolygonF>

namespace runtime {

namespace {

// A solid triangle pointing left or right, drawn once at a size that scales
// down cleanly into the smallest buttons.
QIcon arrow(bool backward) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::black);
  const QPolygonF triangle = backward ? QPolygonF({{11, 3}, {11, 13}, {4, 8}}) : QPolygonF({{5, 3}, {5, 13}, {12, 8}});
  painter.drawPolygon(triangle);
  return QIcon(pixmap);
}

}  // namespace

QIcon controlIcon(const QString& name) {
  if (name == QLatin1String(kBackwardArrowIcon)) return arrow(true);
  if (name == QLatin1String(kForwardArrowIcon)) return arrow(false);
  return QIcon(name);
}

}  // namespace runtime
