/*
 * Lays out a report's bands in thousandths of an inch and hands finished pages to a PageQueue. The
 * constructor settles fonts, pictures and heights once, not per record. After open(),
 * printDetail() starts pages as needed and stacks the detail band down the body: page_ holds the
 * page under way, nextDetailY_ the height used. The page gets its footer and is queued when the
 * next detail does not fit, or at endReport(); close() drops an unfinished one.
 */
#include "runtime/report_structure.h"

#include <QFont>
#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

#include "runtime/control.h"
#include "runtime/page_queue.h"
#include "runtime/stored_text.h"

namespace runtime {

namespace {

// A line's height in thousandths: the font measured at an em of 1000
// pixels, whatever the screen's resolution, scaled to its point size.
int lineHeight(const PageFont& spec) {
  // At 10 points the em is 10 / 72 * 1000 = 138.9 thousandths; a font measured 1150 pixels high
  // then gives 159.7, rounded up to 160.
  constexpr double kEm = 1000;
  QFont font(spec.family);
  font.setPixelSize(static_cast<int>(kEm));
  font.setBold(spec.bold);
  const double emInThousandths = spec.pointSize / 72.0 * 1000.0;
  return static_cast<int>(std::ceil(QFontMetricsF(font).height() / kEm * emInThousandths));
}

std::string valueText(const PictureValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  return std::to_string(std::get<std::int32_t>(value));
}

// Memo text keeps CR LF line ends and is padded with blanks.
QString memoText(const std::string& memo) {
  std::string plain;
  for (char c : withoutTrailingBlanks(memo))
    if (c != '\r' && c != '\0') plain += c;
  return fromAnsi(plain);
}

}  // namespace

// The prepared bands point into the definition, which must therefore outlive this object with its
// item lists unchanged. prepare() reads definition_, set first because it is declared before the
// bands.
ReportStructure::ReportStructure(const ReportDefinition& definition)
    : definition_(definition),
      header_(prepare(definition.header)),
      detail_(prepare(definition.detail)),
      footer_(prepare(definition.footer)),
      form_(prepare(definition.form)) {}

ReportStructure::PreparedBand ReportStructure::prepare(const ReportBand& band) const {
  PreparedBand prepared{&band, {}, 0};
  int needed = 0;
  for (const ReportItem& item : band.items) {
    PreparedItem p{&item, std::nullopt, {}};
    if (!item.picture.empty()) p.picture = DisplayPicture::fromSpec(item.picture);
    p.font.family = item.font.family.isEmpty() ? definition_.font.family : item.font.family;
    p.font.pointSize = item.font.pointSize > 0 ? item.font.pointSize : definition_.font.pointSize;
    p.font.bold = item.font.bold;
    // A height of -1 counts as one line, even for a multi-line value: at y 50 with a 160 line the
    // band needs 210.
    const int height = item.height >= 0 ? item.height : lineHeight(p.font);
    needed = std::max(needed, item.y + height);
    prepared.items.push_back(std::move(p));
  }
  prepared.height = band.height >= 0 ? band.height : needed;
  return prepared;
}

void ReportStructure::open(PageQueue& target) {
  target_ = &target;
  page_.reset();
  healthy_ = true;
}

void ReportStructure::startPage() {
  page_.emplace();
  render(form_, {std::max(form_.band->x, 0), std::max(form_.band->y, 0)});
  render(header_, {std::max(header_.band->x, 0), std::max(header_.band->y, 0)});
  nextDetailY_ = 0;
}

// With no page under way nothing is queued, so a report without details prints no page. A page
// that append() refuses is dropped too, and healthy_ stays false until the next open().
void ReportStructure::finishPage() {
  if (!page_) return;
  render(footer_, {std::max(footer_.band->x, 0), std::max(footer_.band->y, 0)});
  if (!target_->append(*page_)) healthy_ = false;
  page_.reset();
}

// With a body 1000 high and a 300 band, details start at 0, 300 and 600; a fourth would end at
// 1200, so it goes to a new page.
void ReportStructure::printDetail() {
  if (!target_) return;
  // A band taller than the body still gets a page of its own.
  if (page_ && nextDetailY_ > 0 && nextDetailY_ + detail_.height > definition_.body.height()) finishPage();
  if (!page_) startPage();
  const QPoint origin(definition_.body.x() + std::max(detail_.band->x, 0),
                      definition_.body.y() + std::max(detail_.band->y, 0) + nextDetailY_);
  render(detail_, origin);
  nextDetailY_ += detail_.height;
}

void ReportStructure::endReport() {
  if (target_) finishPage();
}

void ReportStructure::close() {
  page_.reset();
  target_ = nullptr;
}

// Needs a page in page_. Bound values are read now, so a footer drawn because a detail did not fit
// sees the variables as set for that detail.
void ReportStructure::render(const PreparedBand& band, QPoint origin) {
  for (const PreparedItem& prepared : band.items) {
    const ReportItem& item = *prepared.item;
    const QRect place(origin.x() + item.x, origin.y() + item.y, item.width, item.height);
    switch (item.kind) {
      case ReportItemKind::kBox:
        page_->addBox(place, item.border, item.fill);
        break;
      case ReportItemKind::kText:
        page_->addText(place, page_->addFont(prepared.font), item.text);
        break;
      case ReportItemKind::kValue: {
        const PictureValue value = item.use.read();
        std::string shown = prepared.picture ? prepared.picture->format(value) : valueText(value);
        page_->addText(place, page_->addFont(prepared.font), fromAnsi(trimmedText(shown)));
        break;
      }
      case ReportItemKind::kMultiLineValue:
        page_->addText(place, page_->addFont(prepared.font), memoText(valueText(item.use.read())), true);
        break;
    }
  }
}

}  // namespace runtime
