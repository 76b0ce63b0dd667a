// Pictures that a card holds itself (base64 or a data: URI) are kept as files
// of the data folder's "pictures" folder, which the contact's picture path
// then names ("pictures/17.jpg", relative, as the program runs in the data
// folder). Only the kinds the program shows are kept: JPEG, GIF, BMP and PCX,
// known by their first bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace contacts {

// "jpg", "gif", "bmp" or "pcx"; empty for any other kind.
std::string pictureExtension(std::string_view picture);

struct SavedPicture {
  std::string path;   // relative to the data folder, when saved
  std::string error;  // why it was not saved
};

// Writes the picture to a new file (never over an existing one), numbered
// from `nextNumber` on, which it leaves past the number it took.
SavedPicture savePicture(const std::string& folder, std::string_view picture, unsigned& nextNumber);

}  // namespace contacts
