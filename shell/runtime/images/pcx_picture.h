// ZSoft PCX pictures: a 128-byte header followed by run-length encoded scan
// lines. Read here are the 8-bit forms: one plane of palette indices with
// the 256-colour palette after a 0x0C marker at the end of the file, and
// three planes (red, green, blue) of true colour. The 1- and 4-bit forms of
// the early Paintbrush versions are refused.
#pragma once

#include <QByteArray>
#include <QImage>

namespace zorb::images {

// Returns an empty image for an unsupported form or damaged contents.
QImage decodePcxPicture(const QByteArray& contents);

}  // namespace zorb::images
