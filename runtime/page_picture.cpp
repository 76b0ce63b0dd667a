/*
 * Looks up a page name in the live queues, copies that page into an inner paper widget and sizes
 * the widget to suit the control. The size is worked out again on every resize, while the page is
 * looked up only in showPage, so the copy can still be repainted after its queue has gone.
 */
#include "runtime/page_picture.h"

#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>

#include "runtime/control.h"
#include "runtime/page_queue.h"

namespace runtime {

class PagePicture::Paper : public QWidget {
 public:
  using QWidget::QWidget;
  PageImage page;
  bool shown = false;

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!shown) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // One pixel narrower and lower, so that the right and bottom lines of the outline fall inside
    // the widget.
    const QRectF paper = QRectF(rect()).adjusted(0, 0, -1, -1);
    painter.fillRect(paper, Qt::white);
    painter.setPen(Qt::darkGray);
    painter.drawRect(paper);
    paintPage(painter, page, paper.topLeft(), paper.width() / kPaperWidth);
  }
};

PagePicture::PagePicture(QWidget* parent) : QScrollArea(parent), paper_(new Paper) {
  setFrameShape(QFrame::NoFrame);
  setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  setBackgroundRole(QPalette::Dark);
  setWidget(paper_);
  setWidgetResizable(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void PagePicture::showPage(const QString& name) {
  name_ = name;
  const auto found = PageQueue::find(toAnsi(name));
  paper_->shown = found.has_value();
  paper_->page = found ? found->queue->page(found->page) : PageImage();
  verticalScrollBar()->setValue(0);
  placePaper();
  paper_->update();
}

void PagePicture::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  placePaper();
}

void PagePicture::placePaper() {
  const double ratio = double(kPaperHeight) / kPaperWidth;
  const QSize area = size();
  // The paper's ratio is about 1.294. An area of 800 by 600 gives 1035 > 780 and is zoomed; one of
  // 850 by 1100 gives 1100 < 1430 and shows the whole page.
  const bool zoomed = area.width() * ratio > area.height() * 1.3;
  QSize paper;
  if (zoomed) {
    // The scroll bar is always on in this mode, so its width is taken off first.
    const int width = area.width() - verticalScrollBar()->sizeHint().width();
    paper = QSize(width, int(width * ratio));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  } else {
    const double scale = std::min(area.width() / double(kPaperWidth), area.height() / double(kPaperHeight));
    paper = QSize(int(kPaperWidth * scale), int(kPaperHeight * scale));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  }
  paper_->resize(paper.expandedTo({1, 1}));
}

}  // namespace runtime
