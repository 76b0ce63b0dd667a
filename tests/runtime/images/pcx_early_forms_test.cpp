// The early Paintbrush forms of PCX (1-bit planes, 4-bit pixels), which
// convert does not write: files are encoded here and the reader's result is
// compared with ImageMagick's own reading of the same file.
#include <gtest/gtest.h>

#include <QtEndian>
#include <random>

#include "runtime/images/picture_reader.h"
#include "test_pictures.h"

namespace zorb::images {
namespace {

using testing::PictureFiles;

constexpr int kTrueColourDepth = 24;

struct EarlyForm {
  const char* label;
  int bitsPerPixel;
  int planes;
};

void PrintTo(const EarlyForm& f, std::ostream* os) { *os << f.label; }

// The 16 colours of the header palette: distinct, none of them grey.
QRgb headerColour(int i) { return qRgb(16 * i + 8, 255 - 16 * i, (97 * i) % 256); }

// A colour index for every pixel that uses all the colours the form has.
int patternIndex(int x, int y, int colours) { return (x / 3 + 2 * y) % colours; }

// Packs the pattern into rows of planes and run-length encodes it, with
// runs long enough to need the run form and literal bytes of 0xC0 and up.
QByteArray encodedPcx(const EarlyForm& form, int width, int height) {
  const int bytesPerLine = ((width * form.bitsPerPixel + 15) / 16) * 2;  // even, as Paintbrush wrote
  const int colours = 1 << (form.bitsPerPixel * form.planes);
  QByteArray header(128, 0);
  header[0] = 0x0A, header[1] = 5, header[2] = 1, header[3] = char(form.bitsPerPixel);
  qToLittleEndian<quint16>(quint16(width - 1), header.data() + 8);
  qToLittleEndian<quint16>(quint16(height - 1), header.data() + 10);
  for (int i = 0; i < 16; ++i) {
    header[16 + 3 * i] = char(qRed(headerColour(i)));
    header[17 + 3 * i] = char(qGreen(headerColour(i)));
    header[18 + 3 * i] = char(qBlue(headerColour(i)));
  }
  header[65] = char(form.planes);
  qToLittleEndian<quint16>(quint16(bytesPerLine), header.data() + 66);
  header[68] = 1;

  QByteArray data;
  for (int y = 0; y < height; ++y) {
    QByteArray row(bytesPerLine * form.planes, 0);
    for (int x = 0; x < width; ++x) {
      const int index = patternIndex(x, y, colours);
      if (form.bitsPerPixel == 4) {
        row[x / 2] = char(row[x / 2] | index << (x % 2 == 0 ? 4 : 0));
      } else {
        for (int plane = 0; plane < form.planes; ++plane)
          if (index >> plane & 1) row[plane * bytesPerLine + x / 8] |= char(0x80 >> (x % 8));
      }
    }
    for (qsizetype i = 0; i < row.size();) {
      qsizetype run = 1;
      while (i + run < row.size() && run < 63 && row[i + run] == row[i]) ++run;
      if (run > 1 || (uchar(row[i]) & 0xC0) == 0xC0) data += char(0xC0 | run);
      data += row[i];
      i += run;
    }
  }
  return header + data;
}

class EarlyFormTest : public ::testing::TestWithParam<EarlyForm> {};
// Monochrome is left out: ImageMagick shows a set bit as black, where
// Paintbrush and the other readers show it as white.
class ColourFormTest : public ::testing::TestWithParam<EarlyForm> {};

TEST_P(ColourFormTest, AgreesWithImageMagick) {
  const EarlyForm& form = GetParam();
  PictureFiles files;
  const QString pcx = files.write("early.pcx", encodedPcx(form, 37, 9));
  const QString reference = files.make("reference.bmp", {pcx, "-type", "TrueColor"});

  const QImage image = readPictureFile(pcx, kTrueColourDepth);
  const QImage expected = readPictureFile(reference, kTrueColourDepth);
  ASSERT_FALSE(expected.isNull());
  ASSERT_EQ(image.size(), QSize(37, 9));
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      ASSERT_EQ(image.pixel(x, y), expected.pixel(x, y)) << "at " << x << "," << y;
}

TEST_P(EarlyFormTest, ColoursComeFromTheHeaderPalette) {
  const EarlyForm& form = GetParam();
  PictureFiles files;
  const QImage image = readPictureFile(files.write("early.pcx", encodedPcx(form, 37, 9)), kTrueColourDepth);
  ASSERT_EQ(image.size(), QSize(37, 9));
  const bool monochrome = form.bitsPerPixel * form.planes == 1;
  const int colours = 1 << (form.bitsPerPixel * form.planes);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const int index = patternIndex(x, y, colours);
      const QRgb expected = monochrome ? (index ? qRgb(255, 255, 255) : qRgb(0, 0, 0)) : headerColour(index);
      ASSERT_EQ(image.pixel(x, y), expected) << "at " << x << "," << y;
    }
}

const EarlyForm kColourForms[] = {{"FourColourPlanes", 1, 2},
                                  {"EightColourPlanes", 1, 3},
                                  {"SixteenColourPlanes", 1, 4},
                                  {"SixteenColourNibbles", 4, 1}};
const auto formName = [](const auto& info) { return std::string(info.param.label); };

INSTANTIATE_TEST_SUITE_P(Forms, ColourFormTest, ::testing::ValuesIn(kColourForms), formName);
INSTANTIATE_TEST_SUITE_P(Forms, EarlyFormTest,
                         ::testing::Values(EarlyForm{"Monochrome", 1, 1}, kColourForms[0], kColourForms[1],
                                           kColourForms[2], kColourForms[3]),
                         formName);

TEST(EarlyForms, CutOffFileGivesEmptyImage) {
  PictureFiles files;
  const QByteArray whole = encodedPcx({"", 1, 4}, 37, 9);
  for (qsizetype cut : {qsizetype(128), qsizetype(140), whole.size() - 1})
    EXPECT_TRUE(readPictureFile(files.write("cut.pcx", whole.left(cut)), kTrueColourDepth).isNull()) << cut;
}

TEST(EarlyForms, RandomMutationsNeverCrash) {
  PictureFiles files;
  std::mt19937 random(1990);
  for (const EarlyForm form : {EarlyForm{"", 1, 4}, EarlyForm{"", 4, 1}}) {
    const QByteArray whole = encodedPcx(form, 37, 9);
    for (int round = 0; round < 200; ++round) {
      QByteArray mutated = whole;
      for (int i = 0; i < 4; ++i) mutated[random() % mutated.size()] = char(random() % 256);
      // Whatever survives must index only colours its table has.
      const QImage image = readPictureFile(files.write("mutated.pcx", mutated), kTrueColourDepth);
      if (image.format() != QImage::Format_Indexed8) continue;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
          ASSERT_LT(image.pixelIndex(x, y), image.colorCount()) << round;
    }
  }
}

}  // namespace
}  // namespace zorb::images
