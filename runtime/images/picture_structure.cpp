#include "runtime/images/picture_structure.h"

#include <QtEndian>

#include "runtime/images/picture_limits.h"

namespace zorb::images {

namespace {

// Walks a byte array with every read checked against its end; a failed read
// leaves the cursor past the end so that later checks fail too.
class Cursor {
 public:
  explicit Cursor(const QByteArray& contents) : contents_(contents) {}

  bool atEnd() const { return next_ >= contents_.size(); }
  void seek(qint64 position) { next_ = position; }
  void skip(qint64 count) { next_ += count; }

  int byte() {
    if (atEnd()) {
      next_ = contents_.size() + 1;
      return -1;
    }
    return static_cast<uchar>(contents_[next_++]);
  }

  int word() {
    const int low = byte();
    const int high = byte();
    return low < 0 || high < 0 ? -1 : low | high << 8;
  }

  bool holds(qint64 count) const { return next_ >= 0 && next_ + count <= contents_.size(); }

 private:
  const QByteArray& contents_;
  qint64 next_ = 0;
};

constexpr int kGifHeaderBytes = 13;  // signature, version, logical screen descriptor
constexpr int kGifExtension = 0x21;
constexpr int kGifImage = 0x2C;
constexpr int kGifImageDescriptorBytes = 9;
constexpr int kGifColourTableFlag = 0x80;

qint64 colourTableBytes(int packedFields) {
  return packedFields & kGifColourTableFlag ? 3LL << ((packedFields & 7) + 1) : 0;
}

// Data sub-blocks: a length byte and that many bytes, until a length of 0.
bool skipSubBlocks(Cursor& cursor) {
  for (;;) {
    const int length = cursor.byte();
    if (length < 0) return false;
    if (length == 0) return true;
    cursor.skip(length);
    if (!cursor.holds(0)) return false;
  }
}

constexpr int kBmpFileHeaderBytes = 14;
constexpr int kBmpCoreHeaderBytes = 12;  // OS/2 1.x: 16-bit dimensions
constexpr int kBmpInfoHeaderBytes = 40;
constexpr quint32 kBmpUncompressed = 0;
constexpr quint32 kBmpBitFields = 3;
constexpr quint32 kBmpAlphaBitFields = 6;

struct BmpLayout {
  qint64 width, height, bitsPerPixel;
  quint32 compression;
};

}  // namespace

bool gifStructureIsSound(const QByteArray& contents) {
  if (contents.size() < kGifHeaderBytes) return false;
  if (!contents.startsWith("GIF87a") && !contents.startsWith("GIF89a")) return false;
  // A screen of 0 by 0 is taken from the first image by the decoder.
  const auto* bytes = reinterpret_cast<const uchar*>(contents.constData());
  const int screenWidth = qFromLittleEndian<quint16>(bytes + 6);
  const int screenHeight = qFromLittleEndian<quint16>(bytes + 8);
  if ((screenWidth != 0 || screenHeight != 0) && !isAcceptablePictureSize(screenWidth, screenHeight))
    return false;
  Cursor cursor(contents);
  cursor.seek(kGifHeaderBytes);
  cursor.skip(colourTableBytes(static_cast<uchar>(contents[10])));

  // Every step consumes at least one byte, so the walk ends with the file.
  while (!cursor.atEnd()) {
    const int introducer = cursor.byte();
    if (introducer == kGifExtension) {
      cursor.skip(1);  // the extension's label
      if (!skipSubBlocks(cursor)) return false;
    } else if (introducer == kGifImage) {
      if (!cursor.holds(kGifImageDescriptorBytes)) return false;
      cursor.skip(4);  // left and top
      const int width = cursor.word();
      const int height = cursor.word();
      if (!isAcceptablePictureSize(width, height)) return false;
      const int packedFields = cursor.byte();
      cursor.skip(colourTableBytes(packedFields));
      cursor.skip(1);  // the LZW minimum code size
      return cursor.holds(0) && skipSubBlocks(cursor);
    } else {
      return false;  // the trailer before any image, or no block at all
    }
  }
  return false;
}

bool bmpStructureIsSound(const QByteArray& contents) {
  if (contents.size() < kBmpFileHeaderBytes + kBmpCoreHeaderBytes) return false;
  const auto* bytes = reinterpret_cast<const uchar*>(contents.constData());
  const qint64 pixelOffset = qFromLittleEndian<quint32>(bytes + 10);
  const qint64 infoBytes = qFromLittleEndian<quint32>(bytes + 14);

  BmpLayout layout{};
  if (infoBytes == kBmpCoreHeaderBytes) {
    layout = {qFromLittleEndian<quint16>(bytes + 18), qFromLittleEndian<qint16>(bytes + 20),
              qFromLittleEndian<quint16>(bytes + 24), kBmpUncompressed};
  } else if (infoBytes >= kBmpInfoHeaderBytes &&
             contents.size() >= kBmpFileHeaderBytes + kBmpInfoHeaderBytes) {
    layout = {qFromLittleEndian<qint32>(bytes + 18), qFromLittleEndian<qint32>(bytes + 22),
              qFromLittleEndian<quint16>(bytes + 28), qFromLittleEndian<quint32>(bytes + 30)};
  } else {
    return false;
  }
  if (pixelOffset >= contents.size()) return false;
  if (!isAcceptablePictureSize(qAbs(layout.width), qAbs(layout.height))) return false;

  // Compressed rows have no fixed length; Qt's decoder checks those itself.
  const bool uncompressed = layout.compression == kBmpUncompressed || layout.compression == kBmpBitFields ||
                            layout.compression == kBmpAlphaBitFields;
  if (!uncompressed) return true;
  const qint64 rowBytes = (qAbs(layout.width) * layout.bitsPerPixel + 31) / 32 * 4;
  return pixelOffset + rowBytes * qAbs(layout.height) <= contents.size();
}

}  // namespace zorb::images
