#include "runtime/images/jpeg_picture.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>

#include "runtime/images/picture_limits.h"

namespace zorb::images {

namespace {

// A progressive file can repeat scans without end; normal files have a few
// dozen at most.
constexpr int kMaxScans = 500;
constexpr int kMaxPaletteDepth = 8;

// libjpeg reports every error through error_exit and expects it not to
// return: jump back to the decoder, which abandons the picture.
struct DecodeErrors {
  jpeg_error_mgr manager;
  std::jmp_buf abandon;
};

[[noreturn]] void abandonDecode(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<DecodeErrors*>(cinfo->err)->abandon, 1);
}

// Oddities that leave every pixel intact, found in files from ordinary
// writers; every other warning means missing or corrupt pixel data.
bool isHarmlessWarning(int code) {
  return code == JWRN_EXTRANEOUS_DATA || code == JWRN_JFIF_MAJOR || code == JWRN_ADOBE_XFORM ||
         code == JWRN_BOGUS_ICC;
}

// Level -1 is a warning; higher levels are trace output.
void abandonOnWarning(j_common_ptr cinfo, int level) {
  if (level < 0 && !isHarmlessWarning(cinfo->err->msg_code)) abandonDecode(cinfo);
}

void stayQuiet(j_common_ptr) {}

void limitScans(j_common_ptr cinfo) {
  if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans) abandonDecode(cinfo);
}

bool isInkColorSpace(J_COLOR_SPACE space) { return space == JCS_CMYK || space == JCS_YCCK; }

// Adobe writes CMYK inverted (255 = no ink), which is what its marker says.
QRgb rgbFromInk(const JSAMPLE* ink, bool inverted) {
  const auto channel = [&](int i) {
    const int c = inverted ? ink[i] : 255 - ink[i];
    const int k = inverted ? ink[3] : 255 - ink[3];
    return c * k / 255;
  };
  return qRgb(channel(0), channel(1), channel(2));
}

// The steps below call into libjpeg, which may jump out of them at any
// point; they therefore keep no C++ object with a destructor alive across
// a libjpeg call. Pixel rows go straight into the caller's image.

void chooseOutput(jpeg_decompress_struct& cinfo, bool paletteDisplay) {
  if (cinfo.jpeg_color_space == JCS_GRAYSCALE) {
    cinfo.out_color_space = JCS_GRAYSCALE;  // at most 256 levels already
  } else if (isInkColorSpace(cinfo.jpeg_color_space)) {
    cinfo.out_color_space = JCS_CMYK;
  } else {
    cinfo.out_color_space = JCS_RGB;
    if (paletteDisplay) {
      cinfo.quantize_colors = TRUE;
      cinfo.desired_number_of_colors = 256;
      cinfo.two_pass_quantize = TRUE;
      cinfo.dither_mode = JDITHER_FS;
    }
  }
}

void setColorTableFromMap(QImage& image, const jpeg_decompress_struct& cinfo) {
  QList<QRgb> table(cinfo.actual_number_of_colors);
  for (int i = 0; i < cinfo.actual_number_of_colors; ++i)
    table[i] = qRgb(cinfo.colormap[0][i], cinfo.colormap[1][i], cinfo.colormap[2][i]);
  image.setColorTable(table);
}

void setGrayColorTable(QImage& image) {
  QList<QRgb> table(256);
  for (int i = 0; i < 256; ++i) table[i] = qRgb(i, i, i);
  image.setColorTable(table);
}

// Allocates the picture in the form libjpeg delivers its rows.
bool allocatePicture(QImage& image, const jpeg_decompress_struct& cinfo, bool paletteDisplay) {
  const int width = static_cast<int>(cinfo.output_width);
  const int height = static_cast<int>(cinfo.output_height);
  if (cinfo.quantize_colors) {
    image = QImage(width, height, QImage::Format_Indexed8);
    if (!image.isNull()) setColorTableFromMap(image, cinfo);
  } else if (cinfo.out_color_space == JCS_GRAYSCALE && paletteDisplay) {
    image = QImage(width, height, QImage::Format_Indexed8);
    if (!image.isNull()) setGrayColorTable(image);
  } else if (cinfo.out_color_space == JCS_GRAYSCALE) {
    image = QImage(width, height, QImage::Format_Grayscale8);
  } else if (cinfo.out_color_space == JCS_CMYK) {
    image = QImage(width, height, QImage::Format_RGB32);
  } else {
    image = QImage(width, height, QImage::Format_RGB888);
  }
  return !image.isNull();
}

void readRows(jpeg_decompress_struct& cinfo, QImage& image) {
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = image.scanLine(static_cast<int>(cinfo.output_scanline));
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
}

// CMYK rows arrive in a scratch row of libjpeg's own pool (freed with the
// decoder) and are converted to RGB one by one.
void readInkRows(jpeg_decompress_struct& cinfo, QImage& image) {
  JSAMPARRAY scratch = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                  cinfo.output_width * 4, 1);
  while (cinfo.output_scanline < cinfo.output_height) {
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(cinfo.output_scanline)));
    jpeg_read_scanlines(&cinfo, scratch, 1);
    for (JDIMENSION x = 0; x < cinfo.output_width; ++x)
      out[x] = rgbFromInk(scratch[0] + 4 * x, cinfo.saw_Adobe_marker);
  }
}

// The only function that sets the jump point: it holds nothing but plain
// data, so jumping back into it skips no destructor.
bool decodeInto(QImage& image, jpeg_decompress_struct& cinfo, DecodeErrors& errors,
                jpeg_progress_mgr& progress, const QByteArray& contents, bool paletteDisplay) {
  cinfo.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = abandonDecode;
  errors.manager.emit_message = abandonOnWarning;
  errors.manager.output_message = stayQuiet;
  if (setjmp(errors.abandon)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }

  jpeg_create_decompress(&cinfo);
  progress.progress_monitor = limitScans;
  cinfo.progress = &progress;
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(contents.constData()),
               static_cast<unsigned long>(contents.size()));
  jpeg_read_header(&cinfo, TRUE);
  if (!isAcceptablePictureSize(cinfo.image_width, cinfo.image_height))
    abandonDecode(reinterpret_cast<j_common_ptr>(&cinfo));

  chooseOutput(cinfo, paletteDisplay);
  jpeg_start_decompress(&cinfo);
  if (!allocatePicture(image, cinfo, paletteDisplay)) abandonDecode(reinterpret_cast<j_common_ptr>(&cinfo));
  if (cinfo.out_color_space == JCS_CMYK)
    readInkRows(cinfo, image);
  else
    readRows(cinfo, image);
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

}  // namespace

QImage decodeJpegPicture(const QByteArray& contents, int displayDepth) {
  const bool paletteDisplay = displayDepth > 0 && displayDepth <= kMaxPaletteDepth;
  QImage image;
  jpeg_decompress_struct cinfo{};
  DecodeErrors errors{};
  jpeg_progress_mgr progress{};
  if (!decodeInto(image, cinfo, errors, progress, contents, paletteDisplay)) return {};
  // A CMYK picture cannot go through the quantiser (it needs three output
  // components), so on a palette display it is reduced by Qt instead.
  if (paletteDisplay && image.format() == QImage::Format_RGB32)
    return image.convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither);
  return image;
}

}  // namespace zorb::images
