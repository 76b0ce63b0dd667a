// Text between UTF-8 (what vCard and CSV files hold) and the record buffers'
// Windows (ANSI) bytes, checked against the character set a file stores: the
// names file keeps OEM text, so a character reaches it unchanged only if both
// sets have it. Nothing is replaced on the way in: a character that would
// change is reported instead.
#pragma once

#include <string>
#include <string_view>

#include "zdb/charset.h"

namespace contacts {

// ANSI bytes of a record buffer -> UTF-8, trailing blanks (and NULs) dropped.
std::string utf8OfRecordText(std::string_view ansi);

struct RecordText {
  std::string ansi;     // when `problem` is empty
  std::string problem;  // why the text cannot be stored as it is
};

// UTF-8 -> ANSI bytes that `set` stores unchanged. Controls are refused,
// except CR, LF and tab where `multiLine`.
RecordText recordTextOfUtf8(std::string_view utf8, zdb::charset::CharSet set, bool multiLine = false);

// Whether the UTF-8 text is well formed (no overlong forms, no surrogates).
bool validUtf8(std::string_view text);

// One code point as UTF-8.
void appendUtf8(std::string& out, char32_t codePoint);

// ASCII letters compared without regard to case (the names of vCard
// properties and parameters, CSV headers, URI schemes).
bool equalsIgnoringCase(std::string_view a, std::string_view b);

// The value of a hexadecimal digit, or -1 (quoted-printable, percent-encoding).
int hexDigitValue(char c);

// Line ends as the program stores them (CR LF), from CR LF, LF or CR alone.
std::string withStoredLineEnds(std::string_view text);

}  // namespace contacts
