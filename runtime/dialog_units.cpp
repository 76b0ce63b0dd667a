/*
 * Converts between dialog units and pixels at a scale measured once from a font. Pixels are
 * rounded to the nearest, while units are floored, so a pixel maps to the unit it lies in.
 */
#include "runtime/dialog_units.h"

#include <QFontMetricsF>
#include <cmath>

namespace runtime {

DialogUnits::DialogUnits(const QFont& font) {
  QFontMetricsF metrics(font);
  // Four units make one average letter: at 7 pixels a letter, a unit is 1.75 pixels and 10 units
  // round to 18.
  xUnit_ = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0 / 4.0;
  yUnit_ = metrics.height() / 8.0;
}

int DialogUnits::toPixelsX(int units) const { return static_cast<int>(std::lround(units * xUnit_)); }
int DialogUnits::toPixelsY(int units) const { return static_cast<int>(std::lround(units * yUnit_)); }
QPoint DialogUnits::toPixels(QPoint u) const { return {toPixelsX(u.x()), toPixelsY(u.y())}; }
QSize DialogUnits::toPixels(QSize u) const { return {toPixelsX(u.width()), toPixelsY(u.height())}; }
QRect DialogUnits::toPixels(QRect u) const { return {toPixels(u.topLeft()), toPixels(u.size())}; }

QPoint DialogUnits::toUnits(QPoint p) const {
  return {static_cast<int>(std::floor(p.x() / xUnit_)), static_cast<int>(std::floor(p.y() / yUnit_))};
}

}  // namespace runtime
