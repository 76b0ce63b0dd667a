// Which reader a picture file needs: decided by the file's leading bytes
// when they are recognisable, otherwise by its extension.
#pragma once

#include <QByteArray>
#include <QString>

namespace zorb::images {

enum class PictureFormat { Unknown, Gif, Bmp, Jpeg, Pcx };

PictureFormat pictureFormatFromSignature(const QByteArray& contents);
PictureFormat pictureFormatFromExtension(const QString& path);
PictureFormat choosePictureFormat(const QByteArray& contents, const QString& path);

}  // namespace zorb::images
