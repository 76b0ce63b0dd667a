// Dialog units: layouts are given in units of the window font, so they keep
// their proportions at every screen scale. One x unit is a quarter of the
// font's average character width, one y unit an eighth of its height.
#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace runtime {

class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font);
  int toPixelsX(int units) const;
  int toPixelsY(int units) const;
  QPoint toPixels(QPoint units) const;
  QSize toPixels(QSize units) const;
  QRect toPixels(QRect units) const;
  QPoint toUnits(QPoint pixels) const;

 private:
  double xUnit_;
  double yUnit_;
};

}  // namespace runtime
