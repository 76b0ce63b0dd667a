// ZSoft PCX pictures: a 128-byte header followed by run-length encoded scan
// lines, each holding the pixel's planes one after another. Read here are
// one 8-bit plane of palette indices with the 256-colour palette after a
// 0x0C marker at the end of the file; three 8-bit planes (red, green, blue)
// of true colour; and the early Paintbrush forms of up to four 1-bit planes
// or one 4-bit plane, coloured from the header's 16-colour palette.
#pragma once

#include <QByteArray>
#include <QImage>

namespace zorb::images {

// Returns an empty image for an unsupported form or damaged contents.
QImage decodePcxPicture(const QByteArray& contents);

}  // namespace zorb::images
