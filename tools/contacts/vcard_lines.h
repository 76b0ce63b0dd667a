// The content lines of a vCard file (versions 2.1, 3.0 and 4.0): physical
// lines unfolded (a line that begins with a space or tab continues the one
// before; a quoted-printable value ending in "=" continues on the next line),
// each split into its group, name, parameters and raw value, with the number
// of the line it began on. Names and parameter names compare without regard
// to case; a 2.1 parameter without a name ("TEL;HOME;FAX") is a TYPE, or an
// ENCODING for the encodings' own names.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace contacts {

// The views look into the text or into the unfolded line: they are valid
// while the line is handed over.
struct ContentLine {
  std::size_t line = 0;
  std::string_view group;  // "item1" of "item1.TEL", or empty
  std::string name;        // upper case
  std::vector<std::pair<std::string, std::string_view>> parameters;  // name upper case, value as written
  std::string_view value;  // as written, escapes and encodings still in it
  std::string fault;       // why the line is not a content line, or empty
};

// Hands over each content line in turn.
void forEachContentLine(std::string_view text, const std::function<void(const ContentLine&)>& take);

// Every value a parameter has (TYPE=home,voice;TYPE=pref gives three).
std::vector<std::string> parameterValues(const ContentLine& line, std::string_view name);
bool hasParameterValue(const ContentLine& line, std::string_view name, std::string_view value);

struct DecodedValue {
  std::string bytes;    // text as UTF-8, or binary data when base64
  std::string problem;  // why the value cannot be read, or empty
};

// The value with its transfer encoding undone (quoted-printable, base64) and,
// for text, its CHARSET (UTF-8 when none; ISO-8859-1 and Windows-1252 known)
// turned into UTF-8.
DecodedValue decodedValue(const ContentLine& line);
bool isBase64(const ContentLine& line);
DecodedValue base64Decoded(std::string_view text);

// A text value's escapes undone (\n, \, \; \\); a structured value split at
// the separators that are not escaped, each part unescaped.
std::string unescaped(std::string_view text);
std::vector<std::string> splitUnescaped(std::string_view text, char separator);

}  // namespace contacts
