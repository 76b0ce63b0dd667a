// A rendered report page as a vector image: texts with their fonts and boxes,
// placed in thousandths of an inch from the paper's top left corner. A page
// keeps no pixels, so a printer draws it at its own resolution and the
// preview at any size; text is laid out only when the page is painted.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QRect>
#include <QString>
#include <cstdint>
#include <vector>

class QPainter;
class QPointF;

namespace runtime {

// US letter, the paper the report layouts are drawn for.
inline constexpr int kPaperWidth = 8500;
inline constexpr int kPaperHeight = 11000;

struct PageFont {
  QString family;
  double pointSize = 10;
  bool bold = false;
  bool operator==(const PageFont&) const = default;
};

struct PageItem {
  enum class Kind : std::uint8_t { kText, kWrappedText, kBox };
  Kind kind = Kind::kText;
  QRect place;             // a width or height of -1: as the text needs
  int font = 0;            // index into the page's fonts
  QColor border;           // boxes; invalid: none
  QColor fill;             // boxes; invalid: none
  QString text;
};

class PageImage {
 public:
  int addFont(const PageFont& font);  // the index of an equal font when there is one
  void addText(QRect place, int font, QString text, bool wrapped = false);
  void addBox(QRect place, QColor border, QColor fill);

  const std::vector<PageFont>& fonts() const { return fonts_; }
  const std::vector<PageItem>& items() const { return items_; }

  QByteArray serialized() const;
  // An empty page when the bytes are not a page.
  static PageImage fromSerialized(const QByteArray& bytes);

 private:
  std::vector<PageFont> fonts_;
  std::vector<PageItem> items_;
};

// Paints the page with the paper's top left corner at `origin` (device
// coordinates of the painter), `scale` device pixels to a thousandth of an
// inch; fonts are sized for the painter's device, so that a point is a point
// on the printed paper. Paper of another size than letter keeps the items at
// their distances from the corner.
void paintPage(QPainter& painter, const PageImage& page, QPointF origin, double scale);

}  // namespace runtime
