// The pictures the program carries, found under their window-definition names.
#include "runtime/images/carried_pictures.h"

#include <gtest/gtest.h>

#include "runtime/images/picture_reader.h"

namespace zorb::images {
namespace {

// Turns window-definition picture names into Qt resource paths and reads those through the
// ordinary picture reader, while names that are not carried give an empty path.
constexpr int kTrueColourDepth = 24;

TEST(CarriedPictures, LoadAtTheirSizes) {
  const struct {
    QString name;
    QSize size;
  } cases[] = {{QString::fromUtf16(kTvFramePictureName), QSize(598, 478)},
               {QString::fromUtf16(kDesignTimeContactPictureName), QSize(64, 64)},
               {"d:\\pics\\tv.gif", QSize(598, 478)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    const QString path = carriedPicturePath(c.name);
    // The ":/" prefix marks a Qt resource, so the picture cannot come from a file on disk.
    ASSERT_TRUE(path.startsWith(":/")) << path.toStdString();
    EXPECT_EQ(readPictureFile(path, kTrueColourDepth).size(), c.size);
  }
}

TEST(CarriedPictures, OtherNamesAreOrdinaryFiles) {
  EXPECT_TRUE(carriedPicturePath("C:\\PICS\\TV.GIF").isEmpty());
  // The bare file name is not enough, although d:\pics\tv.gif is carried.
  EXPECT_TRUE(carriedPicturePath("TV.GIF").isEmpty());
  EXPECT_TRUE(carriedPicturePath(QString()).isEmpty());
}

}  // namespace
}  // namespace zorb::images
