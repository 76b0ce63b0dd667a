/*
 * Loads the picture for an image control, trying the carried pictures before taking the name as a
 * file, and stacks image controls below the others.
 */
#include "runtime/picture_source.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "runtime/images/carried_pictures.h"
#include "runtime/images/picture_reader.h"

namespace runtime {

namespace {

constexpr char kPictureMark[] = "zorbPicture";

int displayDepth() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->depth() : 32;
}

}  // namespace

QPixmap controlPicture(const QString& pictureName) {
  const QString name = pictureName.trimmed();
  if (name.isEmpty()) return {};
  const QString carried = zorb::images::carriedPicturePath(name);
  return QPixmap::fromImage(zorb::images::readPictureFile(carried.isEmpty() ? name : carried, displayDepth()));
}

void placeBehindControls(QWidget* picture) {
  picture->setProperty(kPictureMark, true);
  QWidget* parent = picture->parentWidget();
  if (!parent) return;
  // children() runs from the bottom of the stack to the top.
  for (QObject* child : parent->children()) {
    auto* sibling = qobject_cast<QWidget*>(child);
    // Marked pictures are passed over, so the first sibling left is the lowest ordinary control.
    // Going directly under it puts this picture below all ordinary controls but above the pictures
    // already at the bottom.
    if (!sibling || sibling == picture || sibling->property(kPictureMark).toBool()) continue;
    picture->stackUnder(sibling);
    return;
  }
}

}  // namespace runtime
