// Bounds every picture reader applies before it allocates anything: a file
// larger than any picture the program shows, or a header that claims absurd
// dimensions, is treated as damaged rather than trusted.
#pragma once

#include <QSize>
#include <QtGlobal>

namespace zorb::images {

inline constexpr qint64 kMaxPictureFileBytes = 256 * 1024 * 1024;
inline constexpr int kMaxPictureSide = 16384;
inline constexpr qint64 kMaxPicturePixels = 32 * 1024 * 1024;

inline bool isAcceptablePictureSize(qint64 width, qint64 height) {
  return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         width * height <= kMaxPicturePixels;
}

inline bool isAcceptablePictureSize(QSize size) {
  return isAcceptablePictureSize(size.width(), size.height());
}

}  // namespace zorb::images
