#include "runtime/images/carried_pictures.h"

// Resources compiled into a static library are registered only on request.
static void registerCarriedPictures() { Q_INIT_RESOURCE(pictures); }

namespace zorb::images {

QString carriedPicturePath(const QString& pictureName) {
  static const bool registered = (registerCarriedPictures(), true);
  Q_UNUSED(registered);
  if (pictureName.compare(QStringView(kTvFramePictureName), Qt::CaseInsensitive) == 0)
    return QStringLiteral(":/pictures/TV.GIF");
  if (pictureName.compare(QStringView(kDesignTimeContactPictureName), Qt::CaseInsensitive) == 0)
    return QStringLiteral(":/pictures/BUBBLES.BMP");
  return {};
}

}  // namespace zorb::images
