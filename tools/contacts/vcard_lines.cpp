/*
 * Turns vCard text into content lines and offers the decoders for their values. forEachContentLine
 * joins folded lines and quoted-printable soft breaks, parse splits the result into group, name,
 * parameters and raw value, and the callback gets it with a fault if it is malformed. The value
 * stays encoded: decodedValue undoes the transfer encoding and the character set, while unescaped
 * and splitUnescaped deal with backslashes. One ContentLine is refilled for each line, so a
 * callback must copy what it keeps beyond the call.
 */
#include "tools/contacts/vcard_lines.h"

#include "tools/contacts/contact_text.h"
#include "zdb/charset.h"

namespace contacts {

namespace {

// Property and parameter names are ASCII.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c; }

std::string upperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upper(c);
  return out;
}

bool containsIgnoringCase(std::string_view text, std::string_view part) {
  return upperCase(text).find(upperCase(part)) != std::string::npos;
}

bool isNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// The part of a logical line before its value (where the parameters are).
std::string_view headOf(std::string_view line) { return line.substr(0, line.find(':')); }

bool isEncodingName(std::string_view word) {
  for (std::string_view e : {"QUOTED-PRINTABLE", "BASE64", "B", "8BIT", "7BIT"}) {
    if (equalsIgnoringCase(word, e)) return true;
  }
  return false;
}

std::string_view unquoted(std::string_view value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  return value;
}

// Parses "group.NAME;param=value;...:value" into `line`.
void parse(std::string_view text, ContentLine& line) {
  line.group = {};
  line.name.clear();
  line.parameters.clear();
  line.value = {};
  line.fault.clear();
  std::size_t at = 0;
  while (at < text.size() && isNameCharacter(text[at])) ++at;
  std::string_view name = text.substr(0, at);
  // The last dot splits, so "a.b.TEL" gives the group "a.b" and the name "TEL".
  if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos) {
    line.group = name.substr(0, dot);
    name = name.substr(dot + 1);
  }
  if (name.empty() || at == text.size() || (text[at] != ';' && text[at] != ':')) {
    line.fault = "\"" + std::string(text.substr(0, 40)) + "\" is not a property followed by \":\" and its value";
    return;
  }
  line.name = upperCase(name);
  while (at < text.size() && text[at] == ';') {
    const std::size_t start = ++at;
    bool quoted = false;
    // Inside double quotes ";" and ":" belong to the parameter and do not end it.
    while (at < text.size() && (quoted || (text[at] != ';' && text[at] != ':'))) {
      if (text[at] == '"') quoted = !quoted;
      ++at;
    }
    const std::string_view parameter = text.substr(start, at - start);
    if (parameter.empty()) continue;
    const std::size_t equals = parameter.find('=');
    if (equals == std::string_view::npos) {
      // A bare word is named by what it is: in "TEL;HOME:1" HOME becomes a TYPE, while BASE64
      // would become an ENCODING.
      line.parameters.emplace_back(isEncodingName(parameter) ? "ENCODING" : "TYPE", parameter);
    } else {
      // Parameter names are kept in upper case, which parameterValues and hasParameterValue rely
      // on: they compare them exactly, so callers must pass upper case.
      line.parameters.emplace_back(upperCase(parameter.substr(0, equals)), parameter.substr(equals + 1));
    }
  }
  if (at == text.size()) {
    line.fault = "the property " + line.name + " has no \":\" before its value";
    return;
  }
  line.value = text.substr(at + 1);
}

// Physical lines, each without its line end, counted from 1.
class PhysicalLines {
 public:
  explicit PhysicalLines(std::string_view text) : text_(text) {}

  bool atEnd() const { return at_ >= text_.size(); }
  std::size_t number() const { return number_; }
  std::string_view peek() const {
    std::size_t end = text_.find('\n', at_);
    if (end == std::string_view::npos) end = text_.size();
    std::string_view line = text_.substr(at_, end - at_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  }
  std::string_view next() {
    const std::string_view line = peek();
    const std::size_t end = text_.find('\n', at_);
    at_ = end == std::string_view::npos ? text_.size() : end + 1;
    ++number_;
    return line;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
  std::size_t number_ = 0;
};

bool continues(std::string_view line) { return !line.empty() && (line[0] == ' ' || line[0] == '\t'); }

// A quoted-printable value that ends in "=" goes on in the next line.
bool endsInSoftBreak(std::string_view line) {
  // The "=" counts only if the part before the first ":" names the encoding, as base64 padding may
  // also end a line in "=".
  return !line.empty() && line.back() == '=' && containsIgnoringCase(headOf(line), "QUOTED-PRINTABLE");
}

DecodedValue quotedPrintableDecoded(std::string_view text) {
  DecodedValue result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '=') {
      result.bytes += text[i];
      continue;
    }
    const int high = i + 1 < text.size() ? hexDigitValue(text[i + 1]) : -1;
    const int low = i + 2 < text.size() ? hexDigitValue(text[i + 2]) : -1;
    if (high < 0 || low < 0) {
      result.problem = "has \"=\" not followed by two hexadecimal digits in its quoted-printable value";
      return result;
    }
    // "=E9" gives 14 * 16 + 9 = 233, one byte; the character set is applied later.
    result.bytes += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return result;
}

// Bytes of a Latin set to UTF-8 (Windows-1252 covers ISO-8859-1's letters).
std::string utf8OfAnsi(std::string_view bytes) {
  std::string out;
  for (char c : bytes) appendUtf8(out, zdb::charset::ansiToUnicode(static_cast<std::uint8_t>(c)));
  return out;
}

}  // namespace

void forEachContentLine(std::string_view text, const std::function<void(const ContentLine&)>& take) {
  PhysicalLines lines(text);
  ContentLine line;
  std::string unfolded;  // a line with continuations, put together
  while (!lines.atEnd()) {
    std::string_view logical = lines.next();
    if (logical.find_first_not_of(" \t") == std::string_view::npos) continue;
    // next has already counted this line, so number() is the line the property begins on, whatever
    // is joined to it below.
    line.line = lines.number();
    bool joined = false;
    while (!lines.atEnd()) {
      // Decided before looking at the next line: after a soft break a leading blank is part of the
      // text, while in a fold it is only the mark and is dropped.
      const bool softBreak = endsInSoftBreak(logical);
      if (!softBreak && !continues(lines.peek())) break;
      // Copied only when a continuation comes; a single line is parsed straight from the text.
      if (!joined) unfolded.assign(logical);
      joined = true;
      const std::string_view next = lines.next();
      if (softBreak) {
        unfolded.pop_back();  // the "=" of the soft break
        unfolded += next;
      } else {
        unfolded += next.substr(1);
      }
      // Taken anew each round, since appending may move the string's bytes and leave the old view
      // dangling.
      logical = unfolded;
    }
    parse(logical, line);
    take(line);
  }
}

std::vector<std::string> parameterValues(const ContentLine& line, std::string_view name) {
  std::vector<std::string> values;
  for (const auto& [parameter, value] : line.parameters) {
    if (parameter != name) continue;
    std::size_t start = 0;
    bool quoted = false;
    // Runs one step past the end so that the last value is added too. A quoted comma does not
    // split: "a,b",c gives a,b and c.
    for (std::size_t i = 0; i <= value.size(); ++i) {
      if (i < value.size() && value[i] == '"') quoted = !quoted;
      if (i == value.size() || (value[i] == ',' && !quoted)) {
        values.emplace_back(unquoted(value.substr(start, i - start)));
        start = i + 1;
      }
    }
  }
  return values;
}

bool hasParameterValue(const ContentLine& line, std::string_view name, std::string_view value) {
  for (const auto& [parameter, values] : line.parameters) {
    // A quick test before the values are split. It is not enough alone: "B" is found in "BASE64",
    // so the values are then compared whole.
    if (parameter == name && containsIgnoringCase(values, value)) {
      for (const std::string& v : parameterValues(line, name)) {
        if (equalsIgnoringCase(v, value)) return true;
      }
    }
  }
  return false;
}

bool isBase64(const ContentLine& line) {
  return hasParameterValue(line, "ENCODING", "B") || hasParameterValue(line, "ENCODING", "BASE64");
}

DecodedValue base64Decoded(std::string_view text) {
  DecodedValue result;
  // Gathers 6 bits a character. "TWFu" is 19, 22, 5, 46, together 0x4D616E, which the shifts by
  // 16, 8 and 0 cut into "Man".
  std::uint32_t bits = 0;
  int count = 0;
  bool padded = false;
  for (char c : text) {
    int value = -1;
    if (c >= 'A' && c <= 'Z') value = c - 'A';
    else if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
    else if (c >= '0' && c <= '9') value = c - '0' + 52;
    else if (c == '+' || c == '-') value = 62;
    else if (c == '/' || c == '_') value = 63;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    if (c == '=') {
      padded = true;
      continue;
    }
    // Blanks and "=" are dealt with above, so -1 here means a foreign character; data after
    // padding is refused as well.
    if (value < 0 || padded) {
      result.problem = "has a base64 value that is not base64";
      return result;
    }
    bits = bits << 6 | static_cast<std::uint32_t>(value);
    if (++count == 4) {
      result.bytes += static_cast<char>(bits >> 16);
      result.bytes += static_cast<char>(bits >> 8);
      result.bytes += static_cast<char>(bits);
      bits = 0;
      count = 0;
    }
  }
  if (count == 1) {
    // One character left over has only 6 bits, less than a byte.
    result.problem = "has a base64 value cut short";
  } else if (count == 2) {
    // Two characters hold 12 bits, of which the top 8 count: "TQ" is 1232, and 1232 >> 4 is 77,
    // "M".
    result.bytes += static_cast<char>(bits >> 4);
  } else if (count == 3) {
    result.bytes += static_cast<char>(bits >> 10);
    result.bytes += static_cast<char>(bits >> 2);
  }
  return result;
}

DecodedValue decodedValue(const ContentLine& line) {
  if (isBase64(line)) return base64Decoded(line.value);
  DecodedValue result;
  if (hasParameterValue(line, "ENCODING", "QUOTED-PRINTABLE")) {
    result = quotedPrintableDecoded(line.value);
    if (!result.problem.empty()) return result;
  } else {
    result.bytes.assign(line.value);
  }
  const std::vector<std::string> charsets = parameterValues(line, "CHARSET");
  const std::string charset = charsets.empty() ? "UTF-8" : charsets.front();
  if (equalsIgnoringCase(charset, "UTF-8")) {
    if (!validUtf8(result.bytes)) result.problem = "is not valid UTF-8";
  } else if (equalsIgnoringCase(charset, "ISO-8859-1") || equalsIgnoringCase(charset, "WINDOWS-1252") ||
             equalsIgnoringCase(charset, "US-ASCII")) {
    // Comes after the quoted-printable step, as the character set applies to the decoded bytes:
    // =E9 becomes 0xE9 and then the UTF-8 of "é".
    result.bytes = utf8OfAnsi(result.bytes);
  } else {
    result.problem = "is in the character set " + charset + ", which is not read here (UTF-8, ISO-8859-1 and "
                     "Windows-1252 are)";
  }
  return result;
}

std::string unescaped(std::string_view text) {
  if (text.find('\\') == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char next = text[++i];
    // The pair is used up together, so an escaped backslash followed by n stays a backslash and an
    // n.
    out += next == 'n' || next == 'N' ? '\n' : next;
  }
  return out;
}

std::vector<std::string> splitUnescaped(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    // Skips the escaped character, so it cannot split; each part is unescaped only after the cut.
    // "a;b\;c;" at ";" gives "a", "b;c" and "", and an empty text gives one empty part.
    if (i + 1 < text.size() && text[i] == '\\') {
      ++i;
      continue;
    }
    if (i == text.size() || text[i] == separator) {
      parts.push_back(unescaped(text.substr(start, i - start)));
      start = i + 1;
    }
  }
  return parts;
}

}  // namespace contacts
