/*
 * Turns the content lines of a vCard text into contacts, one card at a time. readVCards() watches
 * for BEGIN and END and gives each line between them to a CardBuilder, which sorts it by property
 * into the contact's fields, the comments, a note or a problem. A contact is handed over only when
 * its card closes, because the comments and a name taken from FN can be settled only after the
 * last line. Problems and notes travel with the card, while text outside a card goes to the sink
 * as a fault.
 */
#include "tools/contacts/vcard_read.h"

#include <cctype>
#include <optional>
#include <utility>

#include "tools/contacts/contact_dates.h"
#include "tools/contacts/contact_picture_uri.h"
#include "tools/contacts/contact_pictures.h"
#include "tools/contacts/contact_text.h"
#include "tools/contacts/vcard_lines.h"

namespace contacts {

namespace {

// The types of a TEL, ADR or EMAIL that say which one it is, for the line it
// gets in the comments ("cell", "work"); the ones that say nothing are left out.
std::string kindOf(const ContentLine& line) {
  std::string kind;
  for (const std::string& type : parameterValues(line, "TYPE")) {
    bool plain = false;
    for (std::string_view word : {"voice", "pref", "internet", "x400", "text"}) plain |= equalsIgnoringCase(type, word);
    if (plain) continue;
    if (!kind.empty()) kind += ", ";
    // tolower() is defined only for unsigned char values and EOF, so a byte above 0x7F must be
    // converted first.
    for (char c : type) kind += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return kind;
}

// Gives "Telephone (home, cell): 555-0100", or "Telephone: 555-0100" when kindOf() finds nothing
// worth naming.
std::string labelled(std::string_view label, const ContentLine& line, std::string_view value) {
  const std::string kind = kindOf(line);
  return std::string(label) + (kind.empty() ? "" : " (" + kind + ")") + ": " + std::string(value);
}

std::string joinedNonEmpty(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    if (!out.empty()) out += separator;
    out += part;
  }
  return out;
}

// A card may write fewer parts than the property has, as in "N:Smith", so an index past the end
// must not reach the vector.
std::string part(const std::vector<std::string>& parts, std::size_t i) { return i < parts.size() ? parts[i] : ""; }

enum class Property { kName, kFormattedName, kAddress, kTelephone, kEmail, kNote, kCategories, kPhoto, kBirthday,
                      kAnniversary };

std::optional<Property> propertyNamed(std::string_view name) {
  static constexpr std::pair<std::string_view, Property> kProperties[] = {
      {"N", Property::kName},         {"FN", Property::kFormattedName},   {"ADR", Property::kAddress},
      {"TEL", Property::kTelephone},  {"EMAIL", Property::kEmail},        {"NOTE", Property::kNote},
      {"CATEGORIES", Property::kCategories}, {"PHOTO", Property::kPhoto}, {"BDAY", Property::kBirthday},
      {"ANNIVERSARY", Property::kAnniversary}, {"X-ANNIVERSARY", Property::kAnniversary},
  };
  for (const auto& [known, property] : kProperties) {
    if (name == known) return property;
  }
  return std::nullopt;
}

class CardBuilder {
 public:
  explicit CardBuilder(std::size_t line) { card_.line = line; }

  // The order matters: a property the contact has no place for is passed over before its value is
  // decoded, so a bad encoding there does not become a problem of the card. PHOTO leaves before
  // the common decoding because takePhoto() needs the raw value when it is a URI.
  void take(const ContentLine& line) {
    if (!line.fault.empty()) return problem(line, line.fault);
    const std::optional<Property> property = propertyNamed(line.name);
    if (!property) return;  // a property the names file has no place for
    if (*property == Property::kPhoto) return takePhoto(line);
    const DecodedValue value = decodedValue(line);
    if (!value.problem.empty()) return problem(line, line.name + " " + value.problem);
    const std::string& text = value.bytes;
    switch (*property) {
      case Property::kName: {
        // The split comes before the unescaping, so an escaped semicolon stays inside its part:
        // "Smith\; Sons;Ann" gives "Smith; Sons" and "Ann".
        const std::vector<std::string> parts = splitUnescaped(text, ';');
        contact().lastName = part(parts, 0);
        contact().firstName = part(parts, 1);
        hasN_ = true;
        break;
      }
      // Only kept here, because N may still follow; finished() uses it when there was none.
      case Property::kFormattedName: formattedName_ = unescaped(text); break;
      case Property::kAddress: takeAddress(line, splitUnescaped(text, ';')); break;
      case Property::kTelephone: takeTelephone(line, unescaped(text)); break;
      case Property::kEmail: extras_.push_back(labelled("E-mail", line, unescaped(text))); break;
      case Property::kNote: notes_.push_back(unescaped(text)); break;
      case Property::kCategories: takeCategories(splitUnescaped(text, ',')); break;
      case Property::kBirthday: takeDate(line, "Birthday", unescaped(text), contact().birthday); break;
      case Property::kAnniversary: takeDate(line, "Anniversary", unescaped(text), contact().anniversary); break;
      case Property::kPhoto: break;
    }
  }

  // Call once, after the last line, for the card is moved out. The NOTE texts come first in the
  // comments and the lines made from other properties after them, whatever their order in the
  // card.
  ReadContact finished() {
    if (!hasN_) nameFromFormattedName();
    std::vector<std::string> comments = notes_;
    comments.insert(comments.end(), extras_.begin(), extras_.end());
    contact().comments = withStoredLineEnds(joinedNonEmpty(comments, "\n"));
    return std::move(card_);
  }

  void problem(std::size_t line, const std::string& what) {
    card_.problems.push_back("line " + std::to_string(line) + ": " + what);
  }

 private:
  Contact& contact() { return card_.contact; }

  void problem(const ContentLine& line, const std::string& what) { problem(line.line, what); }

  // No N (allowed in 4.0): the last word of FN is taken as the last name.
  void nameFromFormattedName() {
    // Trailing spaces go first, or the last name would come out empty. "Mary Ann Smith" gives
    // "Smith" and "Mary Ann"; a single word becomes the last name alone.
    std::string name = formattedName_;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    const std::size_t space = name.rfind(' ');
    contact().lastName = space == std::string::npos ? name : name.substr(space + 1);
    contact().firstName = space == std::string::npos ? "" : name.substr(0, name.find_last_not_of(' ', space) + 1);
  }

  // Parts: post office box, extended address, street, locality, region,
  // postal code, country.
  void takeAddress(const ContentLine& line, const std::vector<std::string>& parts) {
    const std::string street = joinedNonEmpty({part(parts, 0), part(parts, 2)}, ", ");
    // The contact has room for one address, so a further ADR becomes a comment line, with region
    // and postal code side by side as in "Springfield, IL 62701".
    if (hasAddress_) {
      const std::string place = joinedNonEmpty({part(parts, 4), part(parts, 5)}, " ");
      extras_.push_back(labelled("Address", line,
                                 joinedNonEmpty({street, part(parts, 1), part(parts, 3), place, part(parts, 6)}, ", ")));
      return;
    }
    hasAddress_ = true;
    contact().address = street;
    contact().apt = part(parts, 1);
    contact().city = part(parts, 3);
    contact().state = part(parts, 4);
    contact().postalCode = part(parts, 5);
    contact().country = part(parts, 6);
  }

  void takeTelephone(const ContentLine& line, std::string number) {
    if (number.size() > 4 && equalsIgnoringCase(std::string_view(number).substr(0, 4), "tel:")) number.erase(0, 4);
    const bool fax = hasParameterValue(line, "TYPE", "fax");
    // Refers to the flag of the field this number competes for, so that setting it below marks the
    // right one. The first fax and the first other number each get their field; later ones go to
    // the comments.
    bool& taken = fax ? hasFax_ : hasTelephone_;
    if (taken) {
      extras_.push_back(labelled(fax ? "Fax" : "Telephone", line, number));
      return;
    }
    taken = true;
    (fax ? contact().fax : contact().telephone) = number;
  }

  void takeCategories(const std::vector<std::string>& categories) {
    std::vector<std::string> rest = categories;
    // For "Friend,Tennis,Work" the relationship becomes "Friend" and the comments get "Categories:
    // Tennis, Work". A later CATEGORIES line then finds the relationship filled and goes to the
    // comments whole.
    if (contact().relationship.empty() && !rest.empty()) {
      contact().relationship = rest.front();
      rest.erase(rest.begin());
    }
    if (const std::string more = joinedNonEmpty(rest, ", "); !more.empty()) extras_.push_back("Categories: " + more);
  }

  void takeDate(const ContentLine& line, std::string_view label, const std::string& text, std::int32_t& date) {
    const ParsedDate parsed = parseIsoDate(text);
    if (parsed.problem.empty()) {
      date = parsed.date;
    } else {
      problem(line, std::string(label) + " " + parsed.problem);
    }
  }

  // The picture comes as base64 in the line, as a data URI, or as the URI of a file. Data that
  // cannot be decoded is a problem of the card; a picture that is merely of no use here leaves a
  // note, and the contact goes on without it.
  void takePhoto(const ContentLine& line) {
    if (isBase64(line)) {
      const DecodedValue data = decodedValue(line);
      if (!data.problem.empty()) return problem(line, "PHOTO " + data.problem);
      return keepHeldPicture(line, data.bytes);
    }
    const PictureReference picture = pictureOfUri(line.value);
    if (!picture.problem.empty()) return problem(line, "PHOTO " + picture.problem);
    if (picture.embedded) return takeDataUri(line);
    if (!picture.path) {
      return note(line, "the picture " + std::string(line.value.substr(0, 60)) +
                            " is not a file; imported without it");
    }
    contact().picture = *picture.path;
  }

  // data:[media type][;base64],data
  void takeDataUri(const ContentLine& line) {
    const std::size_t comma = line.value.find(',');
    const std::string_view head = line.value.substr(0, comma);
    // The comma is tested before it is used: without one, comma + 1 would wrap round to 0. The 7
    // is the length of ";base64".
    if (comma == std::string_view::npos || head.size() < 7 ||
        !equalsIgnoringCase(head.substr(head.size() - 7), ";base64")) {
      return note(line, "the picture held in the card is not base64; imported without it");
    }
    const DecodedValue data = base64Decoded(line.value.substr(comma + 1));
    if (!data.problem.empty()) return problem(line, "PHOTO " + data.problem);
    keepHeldPicture(line, data.bytes);
  }

  void keepHeldPicture(const ContentLine& line, const std::string& picture) {
    if (pictureExtension(picture).empty()) {
      return note(line, "the picture held in the card is of a kind the program does not show (it shows JPEG, GIF, "
                        "BMP and PCX); imported without it");
    }
    card_.heldPicture = picture;
  }

  void note(const ContentLine& line, const std::string& what) {
    card_.notes.push_back("line " + std::to_string(line.line) + ": " + what);
  }

  ReadContact card_;
  std::string formattedName_;
  std::vector<std::string> notes_;
  std::vector<std::string> extras_;
  bool hasN_ = false;
  bool hasAddress_ = false;
  bool hasTelephone_ = false;
  bool hasFax_ = false;
};

bool isCardBoundary(const ContentLine& line, std::string_view name) {
  return line.fault.empty() && line.name == name && equalsIgnoringCase(line.value, "VCARD");
}

}  // namespace

void readVCards(std::string_view text, const ReadSink& sink) {
  std::optional<CardBuilder> card;
  // Keeps a run of stray lines down to one fault. The next BEGIN clears it, so each gap between
  // cards can report once.
  bool strayReported = false;
  const auto finish = [&](const char* problem) {
    ReadContact read = card->finished();
    if (problem != nullptr) read.problems.push_back(problem);
    sink.contact(read);
    card.reset();
  };
  forEachContentLine(text, [&](const ContentLine& line) {
    if (isCardBoundary(line, "BEGIN")) {
      // A BEGIN inside a card closes that card with a problem and still opens the new one, so a
      // lost END costs one card and not two.
      if (card) {
        card->problem(line.line, "a new card begins before this one's END:VCARD");
        finish(nullptr);
      }
      card.emplace(line.line);
      strayReported = false;
    } else if (!card) {
      if (!strayReported) sink.fault({line.line, "text outside BEGIN:VCARD ... END:VCARD is skipped"});
      strayReported = true;
    } else if (isCardBoundary(line, "END")) {
      finish(nullptr);
    } else {
      card->take(line);
    }
  });
  if (card) finish("the card has no END:VCARD");
}

ReadResult readVCards(std::string_view text) {
  ReadResult result;
  readVCards(text, {[&](ReadContact& read) { result.contacts.push_back(std::move(read)); },
                    [&](const InputFault& fault) { result.faults.push_back(fault); }});
  return result;
}

}  // namespace contacts
