/*
 * Builds the picture files that image tests read back, and measures how far a colour has drifted.
 * The two scene functions give argument lists that make() hands to ImageMagick with the output
 * path added last. Files land in the object's temporary directory, so a returned path is good
 * while that PictureFiles lives. Failures to make, write or open a file are thrown as
 * std::runtime_error.
 */
#include "test_pictures.h"

#include <QFile>
#include <QProcess>
#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace zorb::images::testing {

QStringList quadrantSceneArguments() {
  return {"-size",
          "64x32",
          "xc:#ff0000",
          "-fill",
          "#00ff00",
          "-draw",
          "rectangle 32,0 63,15",
          "-fill",
          "#0000ff",
          "-draw",
          "rectangle 0,16 31,31",
          "-fill",
          "#ffffff",
          "-draw",
          "rectangle 32,16 63,31",
          "-alpha",
          "off"};
}

QStringList gradientSceneArguments() {
  return {"-size",   "120x80", "gradient:#f0e020-#102080", "-fill",
          "#30c040", "-draw",  "circle 60,40 60,15",       "-fill",
          "#e04060", "-draw",  "rectangle 5,5 30,30",      "-alpha",
          "off"};
}

QString PictureFiles::make(const QString& name, const QStringList& arguments) {
  // "BMP3:scene.bmp" asks for a particular writer; the prefix leads the path.
  const QString writer = name.contains(':') ? name.section(':', 0, 0) + ':' : QString();
  // Section -1 is the part after the last colon, so "BMP3:scene.bmp" yields scene.bmp, and a name
  // without a colon is kept whole.
  const QString path = dir_.filePath(name.section(':', -1));
  QProcess convert;
  convert.start("convert", QStringList(arguments) << writer + path);
  // With no time limit, a false wait means that convert could not be run; the other two tests
  // catch a crash and a non-zero exit.
  if (!convert.waitForFinished(-1) || convert.exitStatus() != QProcess::NormalExit || convert.exitCode() != 0)
    throw std::runtime_error("convert failed for " + name.toStdString() + ": " +
                             convert.readAllStandardError().toStdString());
  return path;
}

QString PictureFiles::write(const QString& name, const QByteArray& contents) {
  const QString path = dir_.filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
    throw std::runtime_error("cannot write " + path.toStdString());
  return path;
}

QByteArray PictureFiles::contentsOf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
  return file.readAll();
}

// Comparing (250, 3, 0) with (255, 0, 0) gives 5, not the sum 8.
int colourDistance(QColor a, QColor b) {
  return std::max(
      {std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

}  // namespace zorb::images::testing
