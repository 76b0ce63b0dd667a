// The pictures the program carries in its resources, under the names its
// window definitions give them: the names form's television frame
// "D:\PICS\TV.GIF" and the design-time content of its contact picture
// "C:\WINDOWS\BUBBLES.BMP". Both are read through readPictureFile.
#pragma once

#include <QString>

namespace zorb::images {

inline constexpr char16_t kTvFramePictureName[] = u"D:\\PICS\\TV.GIF";
inline constexpr char16_t kDesignTimeContactPictureName[] = u"C:\\WINDOWS\\BUBBLES.BMP";

// The resource path (":/pictures/...") of a carried picture, matched
// without regard to case as the names were on the original system; an empty
// string for any other name, which is then an ordinary file name.
QString carriedPicturePath(const QString& pictureName);

}  // namespace zorb::images
