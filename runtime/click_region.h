// A click region: an invisible area of a window that reports where it was
// clicked and, when it has a drag signature, starts drags from a press that
// moves further than the platform's drag distance. A press that became a drag
// is no click.
#pragma once

#include <QPoint>
#include <QWidget>
#include <functional>
#include <string>

namespace runtime {

class ClickRegion : public QWidget {
 public:
  using QWidget::QWidget;

  std::function<void(QPoint)> onClick;    // where, in the region's pixels
  std::string dragSignature;              // empty: no drags
  std::function<std::string()> dragText;  // read when a drag starts

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent*) override {}

 private:
  bool pressed_ = false;
  QPoint pressedAt_;
};

}  // namespace runtime
