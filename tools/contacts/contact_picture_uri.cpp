/*
 * Maps picture paths to file URIs and back. Encoding works byte by byte; decoding strips scheme
 * and host, then undoes the percent escapes, and its result tells four cases apart: a path, an
 * embedded picture, a problem, or none of these when the URI names no local file.
 */
#include "tools/contacts/contact_picture_uri.h"

#include <cctype>

#include "tools/contacts/contact_text.h"

namespace contacts {

namespace {

bool isPlain(unsigned char c) {
  return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

std::string uriOfPicturePath(std::string_view absolutePath) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (char c : absolutePath) {
    const auto byte = static_cast<unsigned char>(c);
    if (isPlain(byte)) {
      uri += c;
    } else {
      uri += '%';
      uri += kHex[byte >> 4];
      uri += kHex[byte & 15];
    }
  }
  return uri;
}

PictureReference pictureOfUri(std::string_view uri) {
  PictureReference reference;
  if (startsWithIgnoringCase(uri, "data:")) {
    reference.embedded = true;
    return reference;
  }
  std::string_view path = uri;
  if (startsWithIgnoringCase(uri, "file:")) {
    path = uri.substr(5);
    if (path.starts_with("//")) {
      path.remove_prefix(2);
      const std::size_t slash = path.find('/');
      const std::string_view host = path.substr(0, slash);
      // Another host, or no path after it, is no problem, just a reference without a path.
      if (slash == std::string_view::npos || !(host.empty() || equalsIgnoringCase(host, "localhost"))) return reference;
      path.remove_prefix(slash);
    }
  }
  if (!path.starts_with('/')) return reference;
  std::string decoded;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] != '%') {
      decoded += path[i];
      continue;
    }
    // An escape cut short at the end, such as "%4", gives -1 instead of reading past the text.
    const int high = i + 1 < path.size() ? hexDigitValue(path[i + 1]) : -1;
    const int low = i + 2 < path.size() ? hexDigitValue(path[i + 2]) : -1;
    // %00 is refused as well, since a zero byte would end the path early in system calls.
    if (high < 0 || low < 0 || (high == 0 && low == 0)) {
      reference.problem = "\"" + std::string(uri) + "\" is not a well-formed file URI";
      return reference;
    }
    decoded += static_cast<char>(high * 16 + low);
    i += 2;
  }
  if (!validUtf8(decoded)) {
    reference.problem = "\"" + std::string(uri) + "\" names a path that is not UTF-8";
    return reference;
  }
  reference.path = decoded;
  return reference;
}

}  // namespace contacts
