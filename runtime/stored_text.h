// Text fields are stored at their full length, padded with blanks; the
// program shows, compares and searches them as typed, without the padding.
#pragma once

#include <string>
#include <string_view>

namespace runtime {

std::string_view withoutTrailingBlanks(std::string_view text);

inline std::string trimmedText(std::string_view text) { return std::string(withoutTrailingBlanks(text)); }

}  // namespace runtime
