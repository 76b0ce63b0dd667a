/*
 * Decodes UTF-8 one code point at a time and turns each into a Windows byte, and back again for
 * text read from a record. Printable ASCII skips the decoder; other characters go through
 * nextCodePoint and then storedByte, which accepts only those that survive a round trip. The first
 * failure ends a conversion with a problem worded to follow a field's label. The functions hold no
 * state, so they can be called in any order.
 */
#include "tools/contacts/contact_text.h"

#include <optional>

namespace contacts {

namespace {

using zdb::charset::CharSet;

// The next code point of `text` at `at` (advanced past it), or none when the
// bytes there are not well-formed UTF-8.
std::optional<char32_t> nextCodePoint(std::string_view text, std::size_t& at) {
  // `at` must be inside the text. It moves only on success; on failure it stays at the bad lead
  // byte. For C3 A9 the lead gives 3, then 3 << 6 | 0x29 is 0xE9, "é".
  const auto lead = static_cast<unsigned char>(text[at]);
  int length = 0;
  char32_t value = 0;
  char32_t least = 0;
  if (lead < 0x80) {
    ++at;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, least = 0x10000;
  } else {
    return std::nullopt;
  }
  // Checked before the loop, which reads up to text[at + length - 1].
  if (at + length > text.size()) return std::nullopt;
  for (int i = 1; i < length; ++i) {
    const auto c = static_cast<unsigned char>(text[at + i]);
    if ((c & 0xC0) != 0x80) return std::nullopt;
    value = value << 6 | (c & 0x3F);
  }
  // `least` catches overlong forms: C0 AF decodes to 0x2F, below the 0x80 that two bytes must
  // reach.
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  at += length;
  return value;
}

// Bytes from 0x80 up fail whether char is signed or not: they are negative or above 0x7E.
bool isPrintableAscii(char c) { return c >= 0x20 && c < 0x7F; }

// The ANSI byte of `u` if `set` stores it unchanged.
std::optional<std::uint8_t> storedByte(char32_t u, CharSet set) {
  if (u > 0xFFFF) return std::nullopt;
  const std::uint8_t ansi = zdb::charset::unicodeToAnsi(static_cast<char16_t>(u));
  // The byte alone does not tell whether the character was found, so it is mapped back and must
  // give `u` again.
  if (zdb::charset::ansiToUnicode(ansi) != u) return std::nullopt;
  if (set == CharSet::kOem && zdb::charset::oemToAnsi(zdb::charset::ansiToOem(ansi)) != ansi) return std::nullopt;
  return ansi;
}

std::string quotedCharacter(char32_t u) {
  std::string shown;
  if (u < 0x20 || u == 0x7F) {
    static const char kHex[] = "0123456789ABCDEF";
    return std::string("the control character 0x") + kHex[u >> 4] + kHex[u & 15];
  }
  shown = "the character \"";
  appendUtf8(shown, u);
  return shown + "\"";
}

}  // namespace

std::string utf8OfRecordText(std::string_view ansi) {
  // The length 2 is given because the NUL would end a plain literal, leaving only the blank to be
  // trimmed.
  const std::size_t end = ansi.find_last_not_of(std::string_view(" \0", 2));
  ansi = end == std::string_view::npos ? std::string_view() : ansi.substr(0, end + 1);
  std::string out;
  out.reserve(ansi.size());
  for (char c : ansi) appendUtf8(out, zdb::charset::ansiToUnicode(static_cast<std::uint8_t>(c)));
  return out;
}

RecordText recordTextOfUtf8(std::string_view utf8, CharSet set, bool multiLine) {
  RecordText result;
  result.ansi.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    if (isPrintableAscii(utf8[at])) {  // most text, the same in every set
      result.ansi += utf8[at++];
      continue;
    }
    const std::optional<char32_t> u = nextCodePoint(utf8, at);
    if (!u) {
      result.problem = "is not valid UTF-8";
      return result;
    }
    const bool layout = *u == '\r' || *u == '\n' || *u == '\t';
    // The range 0x80 to 0x9F is refused too, even with `multiLine`; `layout` only excuses CR, LF
    // and tab.
    const bool control = *u < 0x20 || *u == 0x7F || (*u >= 0x80 && *u < 0xA0);
    const std::optional<std::uint8_t> byte = storedByte(*u, set);
    if (!byte || (control && !(multiLine && layout))) {
      result.problem = "holds " + quotedCharacter(*u) + ", which the file cannot store";
      return result;
    }
    result.ansi += static_cast<char>(*byte);
  }
  return result;
}

bool validUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      ++at;
    } else if (!nextCodePoint(text, at)) {
      return false;
    }
  }
  return true;
}

void appendUtf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | u >> 6);
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += static_cast<char>(0xE0 | u >> 12);
    out += static_cast<char>(0x80 | (u >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | u >> 18);
    out += static_cast<char>(0x80 | (u >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (u >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c; };
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string withStoredLineEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += "\r\n";
      // CR LF counts as one line end, so "a\r\nb" keeps one break and does not gain a second.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (text[i] == '\n') {
      out += "\r\n";
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace contacts
