// Picture files made for a test by ImageMagick's convert in a temporary
// directory, and colour comparisons for checking what a reader returned.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace zorb::images::testing {

// A 64 by 32 scene of four flat quadrants, aligned to JPEG's 16-pixel
// blocks so that their centres survive lossy compression.
struct Quadrant {
  int x, y;
  QColor colour;
};
inline const Quadrant kSceneQuadrants[] = {{16, 8, QColor(255, 0, 0)},
                                           {48, 8, QColor(0, 255, 0)},
                                           {16, 24, QColor(0, 0, 255)},
                                           {48, 24, QColor(255, 255, 255)}};
inline constexpr int kSceneWidth = 64;
inline constexpr int kSceneHeight = 32;
QStringList quadrantSceneArguments();

// A smooth picture of many colours (a gradient with a disc on it), for
// quantisation and for damage that lands inside the pixel data.
QStringList gradientSceneArguments();

class PictureFiles {
 public:
  // Runs `convert <arguments> <dir>/<name>` and returns the file's path;
  // a writer prefix in `name` ("BMP3:scene.bmp") is passed on to convert.
  QString make(const QString& name, const QStringList& arguments);
  // Writes `contents` to <dir>/<name> and returns the file's path.
  QString write(const QString& name, const QByteArray& contents);
  static QByteArray contentsOf(const QString& path);

 private:
  QTemporaryDir dir_;
};

// Largest difference over the red, green and blue channels.
int colourDistance(QColor a, QColor b);

}  // namespace zorb::images::testing
