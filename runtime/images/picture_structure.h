// Whole-file checks for the formats Qt decodes. Qt's GIF and BMP readers
// show a cut-off file as a picture with a blank part, and size a GIF by its
// logical screen only when they allocate it; these checks walk the file's
// structure first so that such a file counts as damaged.
#pragma once

#include <QByteArray>

namespace zorb::images {

// The logical screen and the first image are within the picture limits, and
// the colour tables and every block up to the end of the first image's data
// are present. What follows the first image is not needed.
bool gifStructureIsSound(const QByteArray& contents);

// The headers are present, and for uncompressed pixel data the file holds
// every row the header announces.
bool bmpStructureIsSound(const QByteArray& contents);

}  // namespace zorb::images
