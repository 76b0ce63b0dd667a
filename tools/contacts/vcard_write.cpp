/*
 * Builds the text of one vCard: appendVCard() puts together a line for each property, escaped()
 * prepares the text values in it, and appendLine() folds and ends it. Values are escaped one by
 * one before the separators are set between them, since escaping a finished line would spoil those
 * separators. Folding comes last because the limit counts the property name and parameters too.
 */
#include "tools/contacts/vcard_write.h"

#include "tools/contacts/contact_dates.h"
#include "tools/contacts/contact_picture_uri.h"

namespace contacts {

namespace {

constexpr std::size_t kLineOctets = 75;

std::string escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\' || c == ',' || c == ';') {
      out += '\\';
      out += c;
    } else if (c == '\r' || c == '\n') {
      out += "\\n";
      // A CR LF pair is one line break, so its LF is passed over.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += c;
    }
  }
  return out;
}

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// One content line, folded: each continuation begins with a space.
void appendLine(std::string& out, std::string_view line) {
  // The space that opens a continuation counts towards the limit, so 160 ASCII octets go out as
  // 75, 74 and 11.
  std::size_t room = kLineOctets;
  while (line.size() > room) {
    std::size_t cut = room;
    while (cut > 0 && isContinuationByte(line[cut])) --cut;
    out.append(line.substr(0, cut));
    out += "\r\n ";
    line.remove_prefix(cut);
    room = kLineOctets - 1;
  }
  out.append(line);
  out += "\r\n";
}

}  // namespace

void appendVCard(std::string& out, const Contact& c) {
  appendLine(out, "BEGIN:VCARD");
  appendLine(out, "VERSION:4.0");
  std::string formatted = c.firstName;
  if (!formatted.empty() && !c.lastName.empty()) formatted += ' ';
  formatted += c.lastName;
  // FN is written even when both names are empty, since version 4.0 requires it.
  appendLine(out, "FN:" + escaped(formatted));
  appendLine(out, "N:" + escaped(c.lastName) + ";" + escaped(c.firstName) + ";;;");
  if (!(c.address + c.apt + c.city + c.state + c.postalCode + c.country).empty()) {
    appendLine(out, "ADR:;" + escaped(c.apt) + ";" + escaped(c.address) + ";" + escaped(c.city) + ";" +
                        escaped(c.state) + ";" + escaped(c.postalCode) + ";" + escaped(c.country));
  }
  if (!c.telephone.empty()) appendLine(out, "TEL;VALUE=text;TYPE=voice:" + escaped(c.telephone));
  if (!c.fax.empty()) appendLine(out, "TEL;VALUE=text;TYPE=fax:" + escaped(c.fax));
  if (!c.relationship.empty()) appendLine(out, "CATEGORIES:" + escaped(c.relationship));
  if (!c.comments.empty()) appendLine(out, "NOTE:" + escaped(c.comments));
  if (!c.picture.empty()) appendLine(out, "PHOTO:" + uriOfPicturePath(c.picture));
  // A date of 0 means that there is none.
  if (c.birthday != 0) appendLine(out, "BDAY:" + isoDate(c.birthday, DateStyle::kBasic));
  if (c.anniversary != 0) appendLine(out, "ANNIVERSARY:" + isoDate(c.anniversary, DateStyle::kBasic));
  appendLine(out, "END:VCARD");
}

}  // namespace contacts
