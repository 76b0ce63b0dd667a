/*
 * Collects the fonts and items of a page, turns them into bytes and back, and paints them. A text
 * refers to its font by index, so the font is added first and its index passed to addText. The
 * writer and the reader share one field order and must be changed together. Painting scales each
 * place from thousandths of an inch to device pixels and draws the items in the order they were
 * added, so a later filled box covers what lies under it.
 */
#include "runtime/page_image.h"

#include <QDataStream>
#include <QFont>
#include <QIODevice>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <algorithm>

namespace runtime {

namespace {

constexpr quint32 kPageMagic = 0x5A504731;  // "ZPG1"

}  // namespace

// Fonts are only appended, never moved or removed, so an index handed out earlier stays valid.
int PageImage::addFont(const PageFont& font) {
  auto it = std::find(fonts_.begin(), fonts_.end(), font);
  if (it != fonts_.end()) return static_cast<int>(it - fonts_.begin());
  fonts_.push_back(font);
  return static_cast<int>(fonts_.size() - 1);
}

void PageImage::addText(QRect place, int font, QString text, bool wrapped) {
  if (text.isEmpty()) return;
  items_.push_back({.kind = wrapped ? PageItem::Kind::kWrappedText : PageItem::Kind::kText,
                    .place = place, .font = font, .text = std::move(text)});
}

void PageImage::addBox(QRect place, QColor border, QColor fill) {
  items_.push_back({.kind = PageItem::Kind::kBox, .place = place, .border = border, .fill = fill});
}

QByteArray PageImage::serialized() const {
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  // Each list is preceded by its count, which tells the reader how many entries to take.
  out << kPageMagic << quint32(fonts_.size());
  for (const PageFont& font : fonts_) out << font.family << font.pointSize << font.bold;
  out << quint32(items_.size());
  for (const PageItem& item : items_) {
    out << quint8(item.kind) << item.place << qint32(item.font) << item.border << item.fill << item.text;
  }
  return bytes;
}

PageImage PageImage::fromSerialized(const QByteArray& bytes) {
  PageImage page;
  QDataStream in(bytes);
  quint32 magic = 0, fontCount = 0, itemCount = 0;
  in >> magic >> fontCount;
  if (magic != kPageMagic) return {};
  // The stream's status is tested on each round, so a count larger than the data ends the loop at
  // the first short read instead of running to the count.
  for (quint32 i = 0; i < fontCount && in.status() == QDataStream::Ok; ++i) {
    PageFont font;
    in >> font.family >> font.pointSize >> font.bold;
    page.fonts_.push_back(font);
  }
  in >> itemCount;
  for (quint32 i = 0; i < itemCount && in.status() == QDataStream::Ok; ++i) {
    PageItem item;
    quint8 kind = 0;
    qint32 font = 0;
    in >> kind >> item.place >> font >> item.border >> item.fill >> item.text;
    // paintPage indexes its fonts by this number, so a text must name a font the page has. Boxes
    // are exempt from the upper limit: addBox leaves font 0, and a page of boxes alone has no
    // fonts, so 0 >= 0 would reject it.
    if (kind > quint8(PageItem::Kind::kBox) || font < 0 || (font >= qint32(page.fonts_.size()) && kind != quint8(PageItem::Kind::kBox)))
      return {};
    item.kind = PageItem::Kind(kind);
    item.font = font;
    page.items_.push_back(std::move(item));
  }
  if (in.status() != QDataStream::Ok) return {};
  return page;
}

void paintPage(QPainter& painter, const PageImage& page, QPointF origin, double scale) {
  auto toDevice = [&](QRect place) {
    return QRectF(origin.x() + place.x() * scale, origin.y() + place.y() * scale, place.width() * scale,
                  place.height() * scale);
  };
  // A point on paper is 1000/72 thousandths; the device's own resolution
  // turns that into its point size.
  const double deviceDpi = painter.device() ? painter.device()->logicalDpiY() : 96.0;
  std::vector<QFont> fonts;
  for (const PageFont& spec : page.fonts()) {
    QFont font(spec.family);
    font.setBold(spec.bold);
    // A 10 point font at scale 0.1 is 10 / 72 * 1000 * 0.1 = 13.9 pixels high, which a 96 dpi
    // device gets as 10.4 points. On a 1200 dpi printer at scale 1.2 it is 166.7 pixels, again 10
    // points.
    const double pixels = spec.pointSize / 72.0 * 1000.0 * scale;
    font.setPointSizeF(std::max(0.5, pixels * 72.0 / deviceDpi));
    fonts.push_back(font);
  }

  painter.save();
  painter.setPen(Qt::black);
  for (const PageItem& item : page.items()) {
    if (item.kind == PageItem::Kind::kBox) {
      QPen pen = item.border.isValid() ? QPen(item.border, std::max(1.0, 10 * scale)) : QPen(Qt::NoPen);
      pen.setJoinStyle(Qt::MiterJoin);
      painter.setPen(pen);
      painter.setBrush(item.fill.isValid() ? QBrush(item.fill) : QBrush(Qt::NoBrush));
      painter.drawRect(toDevice(item.place));
      // Texts are drawn with the painter's current pen, so black has to be back before the next
      // item.
      painter.setPen(Qt::black);
      painter.setBrush(Qt::NoBrush);
      continue;
    }
    painter.setFont(fonts[item.font]);
    const bool sized = item.place.width() > 0 && item.place.height() > 0;
    QRect place = item.place;
    if (!sized) place.setSize({kPaperWidth, kPaperHeight});  // unbounded: the text takes what it needs
    const int flags = Qt::AlignLeft | Qt::AlignTop |
                      (item.kind == PageItem::Kind::kWrappedText ? Qt::TextWordWrap : Qt::TextSingleLine);
    if (sized) {
      // The clip holds for this text only. It is intersected with the clip already set, so the
      // text stays inside both.
      painter.save();
      painter.setClipRect(toDevice(place), Qt::IntersectClip);
      painter.drawText(toDevice(place), flags, item.text);
      painter.restore();
    } else {
      painter.drawText(toDevice(place), flags | Qt::TextDontClip, item.text);
    }
  }
  painter.restore();
}

}  // namespace runtime
