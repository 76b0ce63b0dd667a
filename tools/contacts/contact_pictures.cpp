/*
 * Saves a picture as a numbered file in the "pictures" folder of the data folder, its extension
 * chosen from the first bytes. The caller's nextNumber carries on from call to call, so a later
 * call skips the numbers already found taken.
 */
#include "tools/contacts/contact_pictures.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace contacts {

namespace {

constexpr char kPictureFolder[] = "pictures";

// A write may take only part, say 4 of 10 bytes; the loop then goes on with the other 6.
bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::string pictureExtension(std::string_view p) {
  if (p.starts_with("\xFF\xD8\xFF")) return "jpg";
  if (p.starts_with("GIF87a") || p.starts_with("GIF89a")) return "gif";
  if (p.starts_with("BM")) return "bmp";
  // The first byte alone is a line feed that any text could begin with, so the length and two more
  // bytes are checked too.
  if (p.size() > 128 && p[0] == '\x0A' && static_cast<unsigned char>(p[1]) <= 5 && p[2] == '\x01') return "pcx";
  return "";
}

SavedPicture savePicture(const std::string& folder, std::string_view picture, unsigned& nextNumber) {
  namespace fs = std::filesystem;
  SavedPicture saved;
  const std::string extension = pictureExtension(picture);
  const fs::path directory = fs::path(folder) / kPictureFolder;
  std::error_code error;
  fs::create_directories(directory, error);
  if (error) {
    saved.error = "cannot make " + directory.string() + ": " + error.message();
    return saved;
  }
  for (;; ++nextNumber) {
    const std::string name = std::string(kPictureFolder) + "/" + std::to_string(nextNumber) + "." + extension;
    // O_EXCL makes a taken name fail with EEXIST instead of overwriting it, even if another
    // program creates it at the same moment.
    const int fd = ::open((fs::path(folder) / name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      saved.error = "cannot write " + name + ": " + std::strerror(errno);
      return saved;
    }
    const bool written = writeAll(fd, picture) && ::fsync(fd) == 0;
    // Saved now because close and unlink may change errno.
    const int writeError = errno;
    ::close(fd);
    if (!written) {
      ::unlink((fs::path(folder) / name).c_str());
      saved.error = "cannot write " + name + ": " + std::strerror(writeError);
      return saved;
    }
    saved.path = name;
    ++nextNumber;
    return saved;
  }
}

}  // namespace contacts
