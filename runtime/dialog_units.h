// Dialog units: layouts are given in units of the window font, so they keep
// their proportions at every screen scale. One x unit is a quarter of the
// average width of the 52 letters A-Z and a-z in the font, one y unit an
// eighth of its height: the measure these layouts were drawn with (a font's
// own average character width is narrower, and texts would not fit).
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
  // The average width of the 52 letters, in pixels.
  double averageLetterWidth() const { return xUnit_ * 4; }

 private:
  double xUnit_;
  double yUnit_;
};

}  // namespace runtime
