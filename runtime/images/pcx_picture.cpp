#include "runtime/images/pcx_picture.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "runtime/images/picture_limits.h"

namespace zorb::images {

namespace {

constexpr qsizetype kHeaderBytes = 128;
constexpr qsizetype kHeaderPaletteOffset = 16;
constexpr qsizetype kPaletteBytes = 768;
constexpr qsizetype kPaletteTrailerBytes = 1 + kPaletteBytes;  // 0x0C marker, then the palette
constexpr std::uint8_t kManufacturer = 0x0A;
constexpr std::uint8_t kRunLengthEncoding = 1;
constexpr std::uint8_t kPaletteMarker = 0x0C;
constexpr std::uint8_t kRunFlags = 0xC0;
constexpr std::uint8_t kRunCountMask = 0x3F;

struct PcxHeader {
  int bitsPerPixel = 0;
  int planes = 0;
  qint64 bytesPerLine = 0;
  qint64 width = 0;
  qint64 height = 0;
};

int byteAt(const QByteArray& contents, qsizetype offset) {
  return static_cast<std::uint8_t>(contents[offset]);
}

int wordAt(const QByteArray& contents, qsizetype offset) {
  return byteAt(contents, offset) | byteAt(contents, offset + 1) << 8;
}

bool isKnownVersion(int version) {
  return version == 0 || version == 2 || version == 3 || version == 4 || version == 5;
}

std::optional<PcxHeader> parseHeader(const QByteArray& contents) {
  if (contents.size() < kHeaderBytes) return std::nullopt;
  if (byteAt(contents, 0) != kManufacturer || !isKnownVersion(byteAt(contents, 1)) ||
      byteAt(contents, 2) != kRunLengthEncoding)
    return std::nullopt;

  PcxHeader header;
  header.bitsPerPixel = byteAt(contents, 3);
  const int xMin = wordAt(contents, 4), yMin = wordAt(contents, 6);
  const int xMax = wordAt(contents, 8), yMax = wordAt(contents, 10);
  header.planes = byteAt(contents, 65);
  header.bytesPerLine = wordAt(contents, 66);
  if (xMax < xMin || yMax < yMin) return std::nullopt;
  header.width = qint64(xMax) - xMin + 1;
  header.height = qint64(yMax) - yMin + 1;
  return header;
}

bool isPaletteForm(const PcxHeader& header) { return header.bitsPerPixel == 8 && header.planes == 1; }
bool isTrueColourForm(const PcxHeader& header) { return header.bitsPerPixel == 8 && header.planes == 3; }
// Paintbrush's early forms: 1-bit planes (monochrome, 4, 8 or 16 colours) or
// one plane of 4-bit pixels, coloured from the header's 16-colour palette.
bool isLowDepthForm(const PcxHeader& header) {
  return (header.bitsPerPixel == 1 && header.planes >= 1 && header.planes <= 4) ||
         (header.bitsPerPixel == 4 && header.planes == 1);
}

// Run-length decoder over the file's pixel data; every read is checked
// against the end of the data, and every write against the row.
class RunLengthReader {
 public:
  RunLengthReader(const QByteArray& contents, qsizetype begin, qsizetype end)
      : data_(reinterpret_cast<const std::uint8_t*>(contents.constData())), next_(begin), end_(end) {}

  // Fills `row` with the next decoded bytes. A run may continue past the
  // end of a scan line; its rest carries over into the next row.
  bool fill(std::vector<std::uint8_t>& row) {
    std::size_t filled = 0;
    while (filled < row.size()) {
      if (pendingCount_ == 0 && !readRun()) return false;
      const std::size_t take = std::min<std::size_t>(pendingCount_, row.size() - filled);
      std::memset(row.data() + filled, pendingValue_, take);
      filled += take;
      pendingCount_ -= take;
    }
    return true;
  }

 private:
  bool readRun() {
    if (next_ >= end_) return false;
    const std::uint8_t byte = data_[next_++];
    if ((byte & kRunFlags) != kRunFlags) {
      pendingValue_ = byte;
      pendingCount_ = 1;
      return true;
    }
    if (next_ >= end_) return false;
    pendingValue_ = data_[next_++];
    pendingCount_ = byte & kRunCountMask;  // a run of 0 is legal and yields nothing
    return true;
  }

  const std::uint8_t* data_;
  qsizetype next_;
  qsizetype end_;
  std::uint8_t pendingValue_ = 0;
  std::size_t pendingCount_ = 0;
};

// Each two bytes of encoded data give at most 63 decoded bytes; a file too
// short for its header's dimensions is refused before the picture is allocated.
bool dataCanHoldPicture(const PcxHeader& header, qsizetype encodedBytes) {
  const qint64 decodedBytes = header.bytesPerLine * header.planes * header.height;
  return decodedBytes <= qint64(encodedBytes) / 2 * kRunCountMask + kRunCountMask;
}

QList<QRgb> trailingPalette(const QByteArray& contents) {
  const qsizetype start = contents.size() - kPaletteBytes;
  QList<QRgb> table(256);
  for (int i = 0; i < 256; ++i)
    table[i] = qRgb(byteAt(contents, start + 3 * i), byteAt(contents, start + 3 * i + 1),
                    byteAt(contents, start + 3 * i + 2));
  return table;
}

// Monochrome files are black and white whatever their header palette says;
// many writers leave it zeroed.
QList<QRgb> headerPalette(const QByteArray& contents, const PcxHeader& header) {
  if (header.bitsPerPixel == 1 && header.planes == 1) return {qRgb(0, 0, 0), qRgb(255, 255, 255)};
  QList<QRgb> table(1 << (header.bitsPerPixel * header.planes));
  for (int i = 0; i < table.size(); ++i)
    table[i] = qRgb(byteAt(contents, kHeaderPaletteOffset + 3 * i),
                    byteAt(contents, kHeaderPaletteOffset + 3 * i + 1),
                    byteAt(contents, kHeaderPaletteOffset + 3 * i + 2));
  return table;
}

// Plane p of a pixel gives bit p of its colour index.
int lowDepthIndex(const std::uint8_t* row, const PcxHeader& header, int x) {
  if (header.bitsPerPixel == 4) return row[x / 2] >> (x % 2 == 0 ? 4 : 0) & 0x0F;
  int index = 0;
  for (int plane = 0; plane < header.planes; ++plane) {
    const std::uint8_t* bits = row + plane * header.bytesPerLine;
    index |= (bits[x / 8] >> (7 - x % 8) & 1) << plane;
  }
  return index;
}

QImage decodeLowDepthForm(const QByteArray& contents, const PcxHeader& header) {
  if (!dataCanHoldPicture(header, contents.size() - kHeaderBytes)) return {};

  QImage image(int(header.width), int(header.height), QImage::Format_Indexed8);
  if (image.isNull()) return {};
  image.setColorTable(headerPalette(contents, header));

  RunLengthReader reader(contents, kHeaderBytes, contents.size());
  std::vector<std::uint8_t> row(header.bytesPerLine * header.planes);
  for (int y = 0; y < image.height(); ++y) {
    if (!reader.fill(row)) return {};
    uchar* out = image.scanLine(y);
    for (int x = 0; x < image.width(); ++x) out[x] = uchar(lowDepthIndex(row.data(), header, x));
  }
  return image;
}

QImage decodePaletteForm(const QByteArray& contents, const PcxHeader& header) {
  const qsizetype dataEnd = contents.size() - kPaletteTrailerBytes;
  if (dataEnd < kHeaderBytes || byteAt(contents, dataEnd) != kPaletteMarker) return {};
  if (!dataCanHoldPicture(header, dataEnd - kHeaderBytes)) return {};

  QImage image(int(header.width), int(header.height), QImage::Format_Indexed8);
  if (image.isNull()) return {};
  image.setColorTable(trailingPalette(contents));

  RunLengthReader reader(contents, kHeaderBytes, dataEnd);
  std::vector<std::uint8_t> row(header.bytesPerLine);
  for (int y = 0; y < image.height(); ++y) {
    if (!reader.fill(row)) return {};
    std::memcpy(image.scanLine(y), row.data(), image.width());
  }
  return image;
}

// Each scan line holds the red, green and blue planes one after another.
QImage decodeTrueColourForm(const QByteArray& contents, const PcxHeader& header) {
  if (!dataCanHoldPicture(header, contents.size() - kHeaderBytes)) return {};

  QImage image(int(header.width), int(header.height), QImage::Format_RGB32);
  if (image.isNull()) return {};

  RunLengthReader reader(contents, kHeaderBytes, contents.size());
  std::vector<std::uint8_t> row(header.bytesPerLine * header.planes);
  const std::uint8_t* red = row.data();
  const std::uint8_t* green = red + header.bytesPerLine;
  const std::uint8_t* blue = green + header.bytesPerLine;
  for (int y = 0; y < image.height(); ++y) {
    if (!reader.fill(row)) return {};
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) out[x] = qRgb(red[x], green[x], blue[x]);
  }
  return image;
}

}  // namespace

QImage decodePcxPicture(const QByteArray& contents) {
  const std::optional<PcxHeader> header = parseHeader(contents);
  if (!header || !isAcceptablePictureSize(header->width, header->height)) return {};
  // Scan lines shorter than the window would leave pixels undefined.
  if (header->bytesPerLine * 8 < header->width * header->bitsPerPixel) return {};

  if (isPaletteForm(*header)) return decodePaletteForm(contents, *header);
  if (isTrueColourForm(*header)) return decodeTrueColourForm(contents, *header);
  if (isLowDepthForm(*header)) return decodeLowDepthForm(contents, *header);
  return {};
}

}  // namespace zorb::images
