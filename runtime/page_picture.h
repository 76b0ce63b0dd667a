// The picture control of a report page: shows the page named by its text (a
// PageQueue entry) on white paper. A control shaped like the paper shows the
// whole page; a wider one (a zoom) shows the page as wide as itself and
// scrolls down it.
#pragma once

#include <QScrollArea>
#include <string>

#include "runtime/page_image.h"

namespace runtime {

class PagePicture : public QScrollArea {
 public:
  explicit PagePicture(QWidget* parent);
  // A name that names no live page shows nothing.
  void showPage(const QString& name);
  const QString& pageName() const { return name_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  class Paper;
  void placePaper();

  QString name_;
  Paper* paper_;
};

}  // namespace runtime
