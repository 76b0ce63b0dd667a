// A contact's picture between the file path the names file stores and the
// URI of a vCard's PHOTO: file:///home/ann/pictures/ann.jpg, with every byte
// outside the URI's plain characters percent-encoded.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace contacts {

std::string uriOfPicturePath(std::string_view absolutePath);

struct PictureReference {
  std::optional<std::string> path;  // a local file's path (UTF-8)
  bool embedded = false;            // a data: URI, the picture itself
  std::string problem;              // a file URI that cannot be read, or empty
};

// A file URI (of no host or localhost) or an absolute path gives the path;
// a data: URI is embedded; any other URI (http:, cid:, a file of another
// host) names no file here.
PictureReference pictureOfUri(std::string_view uri);

}  // namespace contacts
