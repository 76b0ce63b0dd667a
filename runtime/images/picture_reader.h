// Reads a picture file for display: GIF, BMP, JPEG or PCX, chosen by the
// file's contents first and its extension second. A missing, unreadable,
// unsupported or damaged file gives an empty image; the caller shows nothing.
#pragma once

#include <QImage>
#include <QString>

namespace zorb::images {

// `displayDepth` is the screen's bits per pixel (QScreen::depth()); on a
// palette display (8 or fewer) JPEG pictures come back as indexed images of
// at most 256 colours. `path` may name a file or a carried picture (":/...").
QImage readPictureFile(const QString& path, int displayDepth);

}  // namespace zorb::images
