// Damaged picture files of every format: each gives an empty image and never
// a crash, an out-of-bounds read or a hang. Run under the address and
// undefined-behaviour sanitizers as well as in the normal build.
#include <gtest/gtest.h>

#include <QtEndian>
#include <algorithm>
#include <random>
#include <stdexcept>

#include "runtime/images/picture_limits.h"
#include "runtime/images/picture_reader.h"
#include "test_pictures.h"

namespace zorb::images {
namespace {

using testing::PictureFiles;

constexpr int kTrueColourDepth = 24;
constexpr int kPaletteDepth = 8;

// A JPEG's fields are found by its markers, so an edit may be placed
// relative to the first marker of a kind instead of the file's start.
enum class Anchor { FileStart, FileEnd, FrameHeader /* SOF0 or SOF2 */, QuantTable /* DQT */ };

struct Edit {
  qsizetype offset;
  QByteArray bytes;
  Anchor anchor = Anchor::FileStart;
};

struct FormatCase {
  const char* label;
  const char* fileName;
  QStringList extraArguments;
  std::vector<Edit> garbledHeaders;  // each edit alone must make the file unreadable
  std::vector<Edit> hugeDimensions;  // likewise, by claiming an enormous picture
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.label; }

QByteArray le16(int v) {
  QByteArray b(2, 0);
  qToLittleEndian<quint16>(quint16(v), b.data());
  return b;
}
QByteArray le32(qint32 v) {
  QByteArray b(4, 0);
  qToLittleEndian<qint32>(v, b.data());
  return b;
}
QByteArray be16(int v) {
  QByteArray b(2, 0);
  qToBigEndian<quint16>(quint16(v), b.data());
  return b;
}

qsizetype markerOffset(const QByteArray& contents, std::initializer_list<uchar> markers) {
  for (qsizetype i = 2; i + 1 < contents.size(); ++i)
    if (uchar(contents[i]) == 0xFF &&
        std::find(markers.begin(), markers.end(), uchar(contents[i + 1])) != markers.end())
      return i;
  throw std::runtime_error("marker not found");
}

QByteArray applied(QByteArray contents, const Edit& edit) {
  qsizetype at = edit.offset;
  switch (edit.anchor) {
    case Anchor::FileStart:
      break;
    case Anchor::FileEnd:
      at += contents.size();
      break;
    case Anchor::FrameHeader:
      at += markerOffset(contents, {0xC0, 0xC2});
      break;
    case Anchor::QuantTable:
      at += markerOffset(contents, {0xDB});
      break;
  }
  contents.replace(at, edit.bytes.size(), edit.bytes);
  return contents;
}

constexpr Anchor kSof = Anchor::FrameHeader;

const FormatCase kFormats[] = {
    {"Gif",
     "scene.gif",
     {},
     {{0, "GIF77a"},
      {10, "\x80"} /* a colour table of 2, leaving 254 colours as blocks */,
      {781, "\x99"} /* an unknown block after the 256 colours */,
      {794, le16(0)} /* image width */},
     {{6, le16(65535) + le16(65535)} /* logical screen */,
      {794, le16(65535) + le16(65535)} /* first image */}},
    {"Bmp",
     "BMP3:scene.bmp",
     {},
     {{0, "BX"},
      {28, le16(7)} /* bits per pixel */,
      {30, le32(9)} /* compression */,
      {10, le32(0x7FFFFFF0)} /* pixel data offset */,
      {18, le32(0)} /* width */},
     {{18, le32(0x7FFFFFFF)}, {22, le32(-0x7FFFFFFF)}, {18, le32(40000) + le32(40000)}}},
    {"Jpeg",
     "scene.jpg",
     {"-quality", "90"},
     {{0, "\xFF\x01", Anchor::QuantTable} /* no quantisation table */,
      {5, be16(0), kSof} /* height */,
      {9, "\x07", kSof} /* components */,
      {4, "\x0C", kSof} /* 12-bit samples */},
     {{5, be16(65500) + be16(65500), kSof}, {5, be16(16000) + be16(16000), kSof}}},
    {"ProgressiveJpeg",
     "progressive.jpg",
     {"-quality", "90", "-interlace", "Plane"},
     {{7, be16(0), kSof} /* width */},
     {{5, be16(65500) + be16(65500), kSof}}},
    {"PalettePcx",
     "palette.pcx",
     {"-type", "Palette"},
     {{0, "\x0B"},
      {2, "\x02"} /* encoding */,
      {3, "\x07"} /* bits per pixel */,
      {4, le16(500)} /* left edge after right */,
      {66, le16(4)} /* bytes per line */,
      {65, "\x02"} /* planes */,
      {-769, "\x0B", Anchor::FileEnd} /* palette marker */},
     {{8, le16(65535) + le16(65535)}, {8, le16(4000) + le16(4000)} /* data far too short */}},
    {"ThreePlanePcx",
     "truecolour.pcx",
     {"-type", "TrueColor"},
     {{66, le16(0)}, {65, "\x04"}},
     {{8, le16(65535) + le16(65535)}, {8, le16(4000) + le16(4000)}}},
};

class DamagedPictureTest : public ::testing::TestWithParam<FormatCase> {
 protected:
  void SetUp() override {
    original_ = PictureFiles::contentsOf(
        files_.make(GetParam().fileName, testing::gradientSceneArguments() + GetParam().extraArguments));
    ASSERT_FALSE(readWithEveryDepth(original_, "intact").isNull()) << "the undamaged file must be readable";
  }

  // Reads `contents` as a file, on a true-colour and on a palette display;
  // returns the true-colour result after checking the two agree on emptiness.
  QImage readWithEveryDepth(const QByteArray& contents, const char* what) {
    const QString path = files_.write(QString("damaged-") + what + extension(), contents);
    const QImage trueColour = readPictureFile(path, kTrueColourDepth);
    EXPECT_EQ(trueColour.isNull(), readPictureFile(path, kPaletteDepth).isNull()) << what;
    return trueColour;
  }

  QString extension() const { return "." + QString(GetParam().fileName).section('.', -1); }

  PictureFiles files_;
  QByteArray original_;
};

TEST_P(DamagedPictureTest, TruncatedFileGivesEmptyImage) {
  const qsizetype size = original_.size();
  for (qsizetype cut : {qsizetype(1), qsizetype(3), qsizetype(8), qsizetype(16), qsizetype(40),
                        qsizetype(100), qsizetype(127), size / 4, size / 2, size * 3 / 4, size - 40}) {
    SCOPED_TRACE(cut);
    EXPECT_TRUE(readWithEveryDepth(original_.left(cut), "truncated").isNull());
  }
}

TEST_P(DamagedPictureTest, GarbledHeaderGivesEmptyImage) {
  for (const Edit& edit : GetParam().garbledHeaders) {
    SCOPED_TRACE(edit.offset);
    EXPECT_TRUE(readWithEveryDepth(applied(original_, edit), "garbled").isNull());
  }
}

TEST_P(DamagedPictureTest, HugeDimensionsGiveEmptyImage) {
  for (const Edit& edit : GetParam().hugeDimensions) {
    SCOPED_TRACE(edit.offset);
    EXPECT_TRUE(readWithEveryDepth(applied(original_, edit), "huge").isNull());
  }
}

// Random damage anywhere in the file, half of it in the first 128 bytes where
// the headers are. Undetectable damage to pixel data may still give a
// picture, but never one larger than the limits, and never a crash.
TEST_P(DamagedPictureTest, RandomMutationsNeverCrash) {
  std::mt19937 random(20261222);
  constexpr int kRounds = 300;
  for (int round = 0; round < kRounds; ++round) {
    QByteArray mutated = original_;
    const int changes = 1 + int(random() % 6);
    for (int i = 0; i < changes; ++i) {
      const qsizetype span = (random() % 2) ? std::min<qsizetype>(128, mutated.size()) : mutated.size();
      mutated[random() % span] = char(random() % 256);
    }
    if (random() % 4 == 0) mutated.truncate(random() % mutated.size());
    SCOPED_TRACE(round);
    const QImage image = readWithEveryDepth(mutated, "mutated");
    if (!image.isNull()) {
      EXPECT_TRUE(isAcceptablePictureSize(image.size())) << image.width() << "x" << image.height();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, DamagedPictureTest, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace zorb::images
