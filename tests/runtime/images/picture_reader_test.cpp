// Reading each picture format the names form shows, and the choice of reader.
#include "runtime/images/picture_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QSet>

#include "runtime/images/picture_format.h"
#include "test_pictures.h"

namespace zorb::images {
namespace {

using testing::colourDistance;
using testing::kSceneHeight;
using testing::kSceneQuadrants;
using testing::kSceneWidth;
using testing::PictureFiles;

// Makes picture files with PictureFiles, reads them through readPictureFile at a chosen display
// depth and checks the image that comes back. Quadrant scenes have known colours at known points,
// so they test decoding; gradient scenes have too many colours for a palette, so they test
// quantising. Other tests edit or rename the bytes of a good file to see what the reader tolerates
// and how it picks a format. A null image is the reader's answer when there is nothing to show.
constexpr int kTrueColourDepth = 24;
constexpr int kPaletteDepth = 8;

struct FormatCase {
  const char* label;
  const char* fileName;  // convert picks the writer from the extension or prefix
  QStringList extraArguments;
  int tolerance;      // lossy formats may shift a colour a little
  // Zero skips the check of the planes byte, as for the formats other than PCX.
  int pcxPlanes = 0;  // for PCX: the form the file must really be in
};

// GoogleTest finds this by argument type and prints the label in its messages instead of the raw
// bytes of the struct.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.label; }

class FormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatTest, ReadsSizeAndColours) {
  const FormatCase& c = GetParam();
  PictureFiles files;
  const QString path = files.make(c.fileName, testing::quadrantSceneArguments() + c.extraArguments);
  if (c.pcxPlanes != 0) {
    // Byte 65 of a PCX header holds the number of colour planes. Checking it first makes sure
    // convert wrote the form this case is meant to cover, one plane with a palette or three
    // without.
    ASSERT_EQ(PictureFiles::contentsOf(path).at(65), c.pcxPlanes);
  }

  const QImage image = readPictureFile(path, kTrueColourDepth);

  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(kSceneWidth, kSceneHeight));
  // One point is sampled in each quadrant. A tolerance of 0 demands the exact colour, which the
  // lossless formats must give.
  for (const auto& q : kSceneQuadrants)
    EXPECT_LE(colourDistance(image.pixelColor(q.x, q.y), q.colour), c.tolerance)
        << "at " << q.x << "," << q.y << " got " << image.pixelColor(q.x, q.y).name().toStdString();
}

// The labels become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Formats, FormatTest,
    ::testing::Values(
        FormatCase{"Gif", "scene.gif", {}, 0}, FormatCase{"WindowsBmp", "BMP3:scene.bmp", {}, 0},
        FormatCase{"CurrentBmp", "scene.bmp", {}, 0},
        FormatCase{"PaletteBmp", "BMP3:palette.bmp", {"-type", "Palette"}, 0},
        FormatCase{"Jpeg", "scene.jpg", {"-quality", "95"}, 16},
        FormatCase{"ProgressiveJpeg", "progressive.jpg", {"-quality", "95", "-interlace", "Plane"}, 16},
        FormatCase{"CmykJpeg", "cmyk.jpg", {"-quality", "95", "-colorspace", "CMYK"}, 16},
        FormatCase{"PalettePcx", "palette.pcx", {"-type", "Palette"}, 0, 1},
        FormatCase{"ThreePlanePcx", "truecolour.pcx", {"-type", "TrueColor"}, 0, 3}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(PictureReader, PcxFormsComeBackAsIndexedOrTrueColour) {
  PictureFiles files;
  const QImage palette = readPictureFile(files.make("p.pcx", testing::quadrantSceneArguments() << "-type"
                                                                                               << "Palette"),
                                         kTrueColourDepth);
  const QImage trueColour =
      readPictureFile(files.make("t.pcx", testing::quadrantSceneArguments() << "-type"
                                                                            << "TrueColor"),
                      kTrueColourDepth);
  // Both files are read at depth 24, so the difference in format comes from the file and not from
  // the display.
  EXPECT_EQ(palette.format(), QImage::Format_Indexed8);
  EXPECT_EQ(trueColour.format(), QImage::Format_RGB32);
}

// Mean over all pixels and channels of the difference between two pictures.
double meanDifference(const QImage& a, const QImage& b) {
  // The loops follow the size of a, so b must be at least as large and a must not be empty. For
  // single pixels (10, 20, 30) and (13, 20, 24) the total is 3 + 0 + 6 = 9, and 9 / 3 gives 3.0.
  double total = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
      total += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue());
    }
  return total / (3.0 * a.width() * a.height());
}

// Counts the colours the pixels really show, not the entries of a colour table, so it works for
// indexed and true-colour images alike.
int distinctColours(const QImage& image) {
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y));
  return int(colours.size());
}

TEST(PictureReader, JpegOnPaletteDisplayIsQuantisedTo256Colours) {
  PictureFiles files;
  const QString path = files.make("photo.jpg", testing::gradientSceneArguments() << "-quality"
                                                                                 << "90");
  const QImage trueColour = readPictureFile(path, kTrueColourDepth);
  ASSERT_FALSE(trueColour.isNull());
  // With 256 colours or fewer, the checks below could pass without any quantising.
  ASSERT_GT(distinctColours(trueColour), 256) << "the scene must need quantising";

  // Depths 1 and 4 also get a table of up to 256 colours: more than 64 are expected even at depth
  // 1, so the table is not cut down to what the display could show.
  for (int depth : {1, 4, kPaletteDepth}) {
    SCOPED_TRACE(depth);
    const QImage palette = readPictureFile(path, depth);
    ASSERT_EQ(palette.format(), QImage::Format_Indexed8);
    EXPECT_EQ(palette.size(), trueColour.size());
    EXPECT_LE(palette.colorCount(), 256);
    EXPECT_GT(palette.colorCount(), 64) << "the quantiser should use most of the palette";
    EXPECT_LT(meanDifference(palette, trueColour), 6.0);
  }
  for (int depth : {15, 16, 32}) EXPECT_NE(readPictureFile(path, depth).format(), QImage::Format_Indexed8);
}

TEST(PictureReader, GreyJpegOnPaletteDisplayKeepsItsLevels) {
  PictureFiles files;
  const QString path = files.make("grey.jpg", testing::gradientSceneArguments() << "-colorspace"
                                                                                << "Gray");
  const QImage trueColour = readPictureFile(path, kTrueColourDepth);
  const QImage palette = readPictureFile(path, kPaletteDepth);
  ASSERT_FALSE(trueColour.isNull());
  ASSERT_EQ(palette.format(), QImage::Format_Indexed8);
  // A grey JPEG with 8-bit samples has at most 256 levels, so each can have its own table entry
  // and the match must be exact, unlike the 6.0 allowed for colour.
  EXPECT_EQ(meanDifference(palette, trueColour), 0.0);
}

// Writers leave harmless oddities in files that are otherwise whole; those
// are shown, unlike damaged files.
TEST(PictureReader, JpegWithHarmlessOdditiesIsShown) {
  PictureFiles files;
  const QByteArray jpeg =
      PictureFiles::contentsOf(files.make("scene.jpg", testing::quadrantSceneArguments() << "-quality"
                                                                                         << "95"));
  ASSERT_TRUE(jpeg.endsWith("\xFF\xD9"));
  // The two checks confirm the offsets that the edits below rely on: the end marker fills the last
  // two bytes, and the JFIF name starts at 6, after the start marker, the segment marker and its
  // length. The explicit length 5 keeps the closing zero in the comparison.
  ASSERT_EQ(jpeg.mid(6, 5), QByteArray("JFIF\0", 5));

  QByteArray paddedBeforeEnd = jpeg;
  // Inserting at size - 2 puts the padding after the picture data but still before the end marker.
  paddedBeforeEnd.insert(jpeg.size() - 2, "padding");
  QByteArray laterJfifRevision = jpeg;
  // The name takes bytes 6 to 10, so the major version is byte 11.
  laterJfifRevision[11] = 2;  // major version

  for (const QByteArray& contents : {paddedBeforeEnd, laterJfifRevision}) {
    const QImage image = readPictureFile(files.write("odd.jpg", contents), kTrueColourDepth);
    ASSERT_EQ(image.size(), QSize(kSceneWidth, kSceneHeight));
    for (const auto& q : kSceneQuadrants) EXPECT_LE(colourDistance(image.pixelColor(q.x, q.y), q.colour), 16);
  }
}

TEST(PictureReader, ContentDecidesBeforeExtension) {
  PictureFiles files;
  const QByteArray gif = PictureFiles::contentsOf(files.make("real.gif", testing::quadrantSceneArguments()));
  const QByteArray pcx =
      PictureFiles::contentsOf(files.make("real.pcx", testing::quadrantSceneArguments() << "-type"
                                                                                        << "Palette"));

  EXPECT_EQ(readPictureFile(files.write("misnamed.jpg", gif), kTrueColourDepth).size(), QSize(64, 32));
  EXPECT_EQ(readPictureFile(files.write("misnamed.bmp", pcx), kTrueColourDepth).size(), QSize(64, 32));
  // With no extension to go by, only the content can identify this one as a GIF.
  EXPECT_EQ(readPictureFile(files.write("NONAME", gif), kTrueColourDepth).size(), QSize(64, 32));
}

TEST(PictureFormat, UnrecognisedContentFallsBackToExtension) {
  // The first byte is the one a PCX file starts with, but the rest does not fit, so it must not
  // count as PCX. The face.gif and face.png checks would fail if that byte alone decided.
  const QByteArray unknown("\x0A\x07\x01 not a known signature", 26);
  EXPECT_EQ(choosePictureFormat(unknown, "C:\\PICS\\FACE.PCX"), PictureFormat::Pcx);
  EXPECT_EQ(choosePictureFormat(unknown, "face.Jpeg"), PictureFormat::Jpeg);
  EXPECT_EQ(choosePictureFormat(unknown, "face.gif"), PictureFormat::Gif);
  EXPECT_EQ(choosePictureFormat(unknown, "face.BMP"), PictureFormat::Bmp);
  EXPECT_EQ(choosePictureFormat(unknown, "face.png"), PictureFormat::Unknown);
  // Six bytes of signature are enough to overrule the extension.
  EXPECT_EQ(choosePictureFormat(QByteArray("GIF89a"), "face.pcx"), PictureFormat::Gif);
}

TEST(PictureReader, NothingToShowGivesAnEmptyImage) {
  PictureFiles files;
  // mkfifo fails on a path that exists, so the pipe gets a name of its own beside the placeholder,
  // in the same temporary directory.
  const QString fifo = files.write("placeholder", {}) + ".fifo";
  ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
  const QString directory = fifo.section('/', 0, -2);

  // The empty GIF has a known extension but no content, and the text file has neither a known
  // signature nor a known extension, so both ways of choosing a format are covered.
  for (const QString& path : {QString(), QString("/no/such/picture.gif"), files.write("empty.gif", {}),
                              files.write("notes.txt", "just some text\n"), directory,
                              fifo /* a pipe with no writer would block a plain read forever */})
    EXPECT_TRUE(readPictureFile(path, kTrueColourDepth).isNull()) << path.toStdString();
}

}  // namespace
}  // namespace zorb::images
