// Report structures: the data a report keeps beside itself to describe its
// pages (a page form printed on every page, a page header, a detail band
// printed once per record, a page footer, and the body the details flow
// through), and the runtime object that renders them into a PageQueue.
// Places and sizes are in thousandths of an inch relative to their band;
// -1 means the place or size the item needs.
#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "runtime/binding.h"
#include "runtime/display_picture.h"
#include "runtime/page_image.h"
#include "runtime/page_queue.h"
#include "runtime/window_definition.h"

namespace runtime {

enum class ReportItemKind {
  kText,            // a label: its text as it stands
  kValue,           // a bound value through its display picture, on one line
  kMultiLineValue,  // a bound text (a memo) wrapped inside its place
  kBox,             // a frame and/or a fill
};

struct ReportItem {
  ReportItemKind kind = ReportItemKind::kText;
  QString text;
  std::string picture;
  int x = 0, y = 0, width = -1, height = -1;
  FontSpec font;     // empty: the report's font
  QColor border;     // boxes
  QColor fill;
  Binding use;       // values
};

struct ReportBand {
  int x = -1, y = -1, width = -1, height = -1;  // detail: -1 places it in the body
  std::vector<ReportItem> items;
};

struct ReportDefinition {
  std::string label;  // PROCEDURE$REPORT
  QRect body;         // where the detail bands flow, on every page
  ReportBand header, detail, footer, form;
  FontSpec font = {QStringLiteral("Arial"), 10};  // for items that name none
};

// Renders a report's pages: open() starts on a queue, each printDetail()
// adds one detail band from the bound variables as they are now, starting a
// new page when the band no longer fits the body; endReport() ends the last
// page. Pages go to the queue as they are finished.
class ReportStructure {
 public:
  explicit ReportStructure(const ReportDefinition& definition);

  void open(PageQueue& target);
  bool isOpen() const { return target_ != nullptr; }
  void printDetail();
  void endReport();
  void close();
  // False once a page could not be put in the queue (the spool disk is full).
  bool healthy() const { return healthy_; }

 private:
  struct PreparedItem {
    const ReportItem* item;
    std::optional<DisplayPicture> picture;
    PageFont font;
  };
  struct PreparedBand {
    const ReportBand* band;
    std::vector<PreparedItem> items;
    int height = 0;  // as given, or as its items need
  };
  PreparedBand prepare(const ReportBand& band) const;
  void startPage();
  void finishPage();
  void render(const PreparedBand& band, QPoint origin);

  const ReportDefinition& definition_;
  PreparedBand header_, detail_, footer_, form_;
  PageQueue* target_ = nullptr;
  std::optional<PageImage> page_;
  int nextDetailY_ = 0;  // within the body
  bool healthy_ = true;
};

}  // namespace runtime
