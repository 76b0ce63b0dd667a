/*
 * Makes up contacts and the records that go with them from a seed and an index. Each record method
 * of SampleContent builds its own SampleRandom from the seed, a stream number and the index, so a
 * record can be asked for alone and in whatever order. Records that belong to a contact first draw
 * which one with contactOf(), then rebuild that contact or its last name instead of looking it up,
 * and so the names match across the kinds. The draws within a record share a generator, so adding
 * or moving one alters what is drawn after it.
 */
#include "tools/sample/sample_content.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "runtime/date_time.h"
#include "runtime/date_time_text.h"
#include "tools/sample/sample_random.h"

namespace sample {

namespace {

using Names = std::span<const std::string_view>;

// Text is in the Windows (ANSI) set: \xE9 is e-acute, \xFC u-umlaut and so on.
// Every accented letter used here also exists in the OEM set the names file
// stores, so the sample reads back exactly as written.

// Common last names first: skewedBelow() makes the first ones the most shared.
constexpr std::string_view kLastNames[] = {
    "Smith", "Johnson", "Williams", "Brown", "Jones", "Garcia", "Miller", "Davis", "Rodriguez", "Martinez",
    "Hernandez", "Lopez", "Gonzalez", "Wilson", "Anderson", "Thomas", "Taylor", "Moore", "Jackson", "Martin",
    "Lee", "Perez", "Thompson", "White", "Harris", "Sanchez", "Clark", "Ramirez", "Lewis", "Robinson",
    "Walker", "Young", "Allen", "King", "Wright", "Scott", "Torres", "Nguyen", "Hill", "Flores",
    "Green", "Adams", "Nelson", "Baker", "Hall", "Rivera", "Campbell", "Mitchell", "Carter", "Roberts",
    "M\xFCller", "G\xF3mez", "S\xE1nchez", "Pe\xF1" "a", "N\xFA\xF1" "ez", "Lef\xE8vre", "B\xF6hm", "J\xE4ger",
    "Dupr\xE9", "Ib\xE1\xF1" "ez", "\xC7" "elik", "\xD6zt\xFCrk", "Gau\xDF", "Ch\xE1vez", "Mart\xEDnez",
    "McDonald", "O'Brien", "MacLeod", "DeLuca", "van der Berg", "de la Cruz", "St. James", "O'Neill",
    "Kowalski", "Novak", "Schmidt", "Schneider", "Fischer", "Weber", "Meyer", "Wagner", "Becker", "Hoffmann",
    "Rossi", "Russo", "Ferrari", "Esposito", "Bianchi", "Romano", "Colombo", "Ricci", "Marino", "Greco",
    "Dubois", "Moreau", "Laurent", "Simon", "Michel", "Leroy", "Roux", "David", "Bertrand", "Morel",
    "Kim", "Park", "Choi", "Chen", "Wang", "Li", "Zhang", "Liu", "Tanaka", "Suzuki",
    "Patel", "Shah", "Singh", "Kumar", "Gupta", "Murphy", "Kelly", "Sullivan", "Walsh", "Byrne",
    "Cohen", "Levy", "Friedman", "Katz", "Evans", "Edwards", "Collins", "Stewart", "Morris", "Rogers",
    "Reed", "Cook", "Morgan", "Bell", "Cooper", "Richardson", "Cox", "Howard", "Ward", "Peterson",
    "Gray", "James", "Watson", "Brooks", "Kelley", "Sanders", "Price", "Bennett", "Wood", "Barnes",
    "Ross", "Henderson", "Coleman", "Jenkins", "Perry", "Powell", "Long", "Patterson", "Hughes", "Butler",
};

// Syllables of the rarer last names: about 9000 more, most held by one contact.
constexpr std::string_view kNameStarts[] = {"Ab", "Bar", "Cal", "Dor", "El", "Fen", "Gar", "Hal", "Ish", "Jor",
                                             "Kel", "Lan", "Mor", "Nor", "Or", "Pal", "Quin", "Ros", "Sal", "Tor",
                                             "Ul", "Val", "Wen", "Yar", "Zel"};
// The 25 starts, 12 middles and 30 ends make 9000 combinations. lastName() joins one of each, as
// in "Bar", "en" and "son" for "Barenson".
constexpr std::string_view kNameMiddles[] = {"", "a", "e", "i", "o", "en", "er", "in", "ov", "ing", "am", "ert"};
constexpr std::string_view kNameEnds[] = {"son", "man", "ley", "ton", "berg", "ski", "ez", "ini", "ard", "ford",
                                           "well", "wood", "stein", "sen", "ic", "ov", "ak", "er", "ey", "ow",
                                           "s", "ell", "uk", "ano", "ett", "by", "dal", "ham", "more", "rick"};

// A literal is broken in two where the letter after a hex escape is itself a hex digit: without
// the break, "Ren\xE9" "e" would be read as the single escape \xE9e. New names with a letter from
// a to f after the accent need the same split.
constexpr std::string_view kFirstNames[] = {
    "James", "Mary", "John", "Patricia", "Robert", "Jennifer", "Michael", "Linda", "William", "Barbara",
    "David", "Susan", "Richard", "Jessica", "Joseph", "Sarah", "Thomas", "Karen", "Charles", "Nancy",
    "Daniel", "Lisa", "Matthew", "Betty", "Anthony", "Margaret", "Mark", "Sandra", "Donald", "Ashley",
    "Steven", "Kimberly", "Paul", "Emily", "Andrew", "Donna", "Joshua", "Michelle", "Kenneth", "Carol",
    "Kevin", "Amanda", "Brian", "Dorothy", "George", "Melissa", "Timothy", "Deborah", "Ronald", "Rebecca",
    "Jos\xE9", "Zo\xEB", "Ren\xE9" "e", "Fran\xE7ois", "H\xE9l\xE8ne", "J\xFCrgen", "In\xE9s", "No\xEBl",
    "Chlo\xE9", "Andr\xE9s", "Bj\xF6rn", "Agn\xE8s", "Ra\xFAl", "Mar\xED" "a", "Ang\xE9lica", "Bego\xF1" "a",
    "Bob", "Liz", "Al", "Jo", "Ed", "Sue", "Kate", "Tom", "Bill", "Meg", "Ann", "Ray", "Sam", "Max", "Ben",
    "Priya", "Wei", "Hiro", "Yuki", "Omar", "Fatima", "Aisha", "Ivan", "Olga", "Sven", "Ingrid", "Pierre",
    "Giulia", "Marco", "Luca", "Sofia", "Emma", "Noah", "Liam", "Olivia", "Ava", "Mia", "Ethan", "Lucas",
    "Grace", "Ruth", "Frank", "Harold", "Walter", "Eleanor", "Irene", "Doris", "Gladys", "Mildred",
};

constexpr std::string_view kStreets[] = {"Maple", "Oak", "Pine", "Cedar", "Elm", "Main", "Park", "Lake", "Hill",
                                          "Washington", "Lincoln", "Church", "Mill", "River", "Spring",
                                          "Sunset", "Highland", "Forest", "Willow", "Cherry", "Walnut", "Broad",
                                          "Chestnut", "Franklin", "Jefferson", "Madison", "Center", "Market"};
constexpr std::string_view kStreetKinds[] = {"St", "Ave", "Rd", "Blvd", "Ln", "Dr", "Ct", "Way", "Pl", "Ter"};
constexpr std::string_view kAptForms[] = {"1A", "2B", "3C", "4", "12", "101", "204", "3F", "PH", "B", "710"};

// The fields of a row are used together, so that the ZIP code, state and telephone number of a
// contact all belong to the same town.
struct Place {
  std::string_view city;
  std::string_view state;
  std::string_view zipPrefix;  // the first three digits
  std::string_view areaCode;
};
constexpr Place kPlaces[] = {
    {"New York", "NY", "100", "212"},     {"Brooklyn", "NY", "112", "718"},     {"Buffalo", "NY", "142", "716"},
    {"Los Angeles", "CA", "900", "213"},  {"San Diego", "CA", "921", "619"},    {"San Jose", "CA", "951", "408"},
    {"San Francisco", "CA", "941", "415"}, {"Sacramento", "CA", "958", "916"},  {"Chicago", "IL", "606", "312"},
    {"Springfield", "IL", "627", "217"},  {"Houston", "TX", "770", "713"},      {"Dallas", "TX", "752", "214"},
    {"Austin", "TX", "787", "512"},       {"El Paso", "TX", "799", "915"},      {"Phoenix", "AZ", "850", "602"},
    {"Tucson", "AZ", "857", "520"},       {"Philadelphia", "PA", "191", "215"}, {"Pittsburgh", "PA", "152", "412"},
    {"Columbus", "OH", "432", "614"},     {"Cleveland", "OH", "441", "216"},    {"Detroit", "MI", "482", "313"},
    {"Ann Arbor", "MI", "481", "734"},    {"Seattle", "WA", "981", "206"},      {"Spokane", "WA", "992", "509"},
    {"Portland", "OR", "972", "503"},     {"Denver", "CO", "802", "303"},       {"Boston", "MA", "021", "617"},
    {"Worcester", "MA", "016", "508"},    {"Atlanta", "GA", "303", "404"},      {"Savannah", "GA", "314", "912"},
    {"Miami", "FL", "331", "305"},        {"Orlando", "FL", "328", "407"},      {"Tampa", "FL", "336", "813"},
    {"Nashville", "TN", "372", "615"},    {"Memphis", "TN", "381", "901"},      {"Charlotte", "NC", "282", "704"},
    {"Raleigh", "NC", "276", "919"},      {"Baltimore", "MD", "212", "410"},    {"Milwaukee", "WI", "532", "414"},
    {"Minneapolis", "MN", "554", "612"},  {"St. Louis", "MO", "631", "314"},    {"Kansas City", "MO", "641", "816"},
    {"New Orleans", "LA", "701", "504"},  {"Salt Lake City", "UT", "841", "801"}, {"Las Vegas", "NV", "891", "702"},
    {"Albuquerque", "NM", "871", "505"},  {"Omaha", "NE", "681", "402"},        {"Louisville", "KY", "402", "502"},
    {"Richmond", "VA", "232", "804"},     {"Hartford", "CT", "061", "860"},     {"Providence", "RI", "029", "401"},
    {"Burlington", "VT", "054", "802"},   {"Anchorage", "AK", "995", "907"},    {"Honolulu", "HI", "968", "808"},
};

// Unlike in Place, the postal code is complete and used as it stands, for its form differs from
// country to country.
struct AbroadPlace {
  std::string_view city;
  std::string_view state;
  std::string_view postalCode;
  std::string_view country;
  // Ends in a space, so that the random digits can follow directly. placeContact() counts its
  // length, space included, to work out how many to add.
  std::string_view dialPrefix;
};
constexpr AbroadPlace kAbroad[] = {
    {"Toronto", "ON", "M5V 2T6", "Canada", "+1 416 "},        {"Montr\xE9" "al", "QC", "H2X 1Y4", "Canada", "+1 514 "},
    {"Vancouver", "BC", "V6B 1A1", "Canada", "+1 604 "},       {"Paris", "", "75008", "France", "+33 1 "},
    {"Lyon", "", "69002", "France", "+33 4 "},                 {"M\xFCnchen", "", "80331", "Germany", "+49 89 "},
    {"K\xF6ln", "", "50667", "Germany", "+49 221 "},           {"Z\xFCrich", "", "8001", "Switzerland", "+41 44 "},
    {"Madrid", "", "28013", "Spain", "+34 91 "},               {"M\xE1laga", "", "29015", "Spain", "+34 95 "},
    {"Guadalajara", "", "44100", "Mexico", "+52 33 "},         {"Dublin", "", "D02 X285", "Ireland", "+353 1 "},
};

// Repeats serve as weights: "Friend" holds 3 of the 26 entries, "Family" and "Coworker" 2 each, so
// they come up more often.
constexpr std::string_view kRelationships[] = {
    "Friend", "Friend", "Friend", "Family", "Family", "Coworker", "Coworker", "Neighbor", "Doctor", "Dentist",
    "Client", "Classmate", "Plumber", "Accountant", "Cousin", "In-law", "Babysitter", "Landlord", "Teacher",
    "Veterinarian", "Mechanic", "Old roommate", "Book club", "Tennis partner", "Lawyer", "Insurance agent"};

// remarks() marks used entries in a 64-bit mask, one bit for each, so neither this pool nor the
// others handed to it may grow past 64.
constexpr std::string_view kContactRemarks[] = {
    "Met at the Hendersons' barbecue.", "Prefers calls after 6 PM.", "Send a card every December.",
    "Owes me $20 from the game.", "Allergic to peanuts.", "Has a spare key to the house.",
    "Works nights, text first.", "Moved here from Ohio in '94.", "Great with computers.",
    "Ask about the boat.", "Two kids: Amy and Josh.", "Vegetarian.", "Lent me the ladder.",
    "Call the office number first.", "Speaks French and Spanish.", "Plays piano at church.",
    "Recommended the new dentist.", "Birthday is in June.", "Old college friend.", "Knows a good mechanic.",
    "Dog's name is Biscuit.", "Do not call before 9 AM.", "Caf\xE9 owner downtown.", "Coaches Little League.",
    "Retired teacher, loves gardening.", "Fax only works on weekdays.", "Returns calls slowly.",
};

constexpr std::string_view kAppointmentRemarks[] = {
    "Lunch at Rosie's.", "Dentist check-up.", "Return the ladder.", "Coffee downtown.", "Bring the tax papers.",
    "Pick up at the airport.", "Piano lesson.", "Soccer practice.", "Dinner, our place.", "Car inspection.",
    "Parent-teacher night.", "Book club meeting.", "Call about the invoice.", "Golf at 10.", "Movie night.",
    "Haircut.", "Wedding rehearsal.", "Doctor, bring the X-rays.", "Interview.", "Help with the move.",
};

constexpr std::string_view kRelationKinds[] = {
    "Mother", "Father", "Sister", "Brother", "Son", "Daughter", "Aunt", "Uncle", "Cousin", "Grandmother",
    "Grandfather", "Niece", "Nephew", "Wife", "Husband", "Godson", "Goddaughter", "Stepmother", "Stepbrother",
    "Sister-in-law", "Brother-in-law", "Granddaughter", "Grandson"};

constexpr std::string_view kRelationRemarks[] = {
    "Lives in Florida now.", "Loves chocolate cake.", "Send flowers.", "Call on Sundays.",
    "Likes mystery novels.", "Collects stamps.", "Gift card is fine.", "Just had a baby girl.",
    "Allergic to roses.", "Wants to visit in summer.", "No surprise parties!", "Studies in Boston.",
};

constexpr std::string_view kSpecialDayNames[] = {
    "Name Day", "Graduation", "Retirement", "First Day of School", "Wedding", "Christening", "Bar Mitzvah",
    "Bat Mitzvah", "Housewarming", "Engagement", "First Date", "Citizenship Day", "Work Anniversary",
    "Quincea\xF1" "era", "Confirmation", "Adoption Day", "Baptism", "Memorial", "Reunion", "Recital"};

constexpr std::string_view kBugTitles[] = {
    "Printer hangs", "Calendar drag fails", "Wrong sort order", "Picture not shown", "Crash on delete",
    "Slow names list", "Memo text cut off", "Date off by one", "Window too small", "Help file missing"};
constexpr std::string_view kOperatingSystems[] = {"Windows 3.1", "Windows 3.11", "Windows 95", "Windows NT 3.51",
                                                   "Windows NT 4.0", "Windows 98", "OS/2 Warp"};
constexpr std::string_view kErrorMessages[] = {"",
                                                "General Protection",
                                                "Record Not Found",
                                                "File Not Found",
                                                "Access Denied",
                                                "Out of memory",
                                                "Creates Duplicate Key"};
constexpr std::string_view kBugDescriptions[] = {
    "Happens after adding a contact.", "Only with the names list open.", "Every time I print two pages.",
    "When the picture is a large BMP.", "After the screen saver starts.", "Only on the laptop."};
constexpr std::string_view kBugSuggestions[] = {
    "Please add a search by city.", "A bigger comments box would help.", "Let me print labels.",
    "Remember the window sizes.", "Add a birthday reminder.", "Sort by first name too."};

// The stream number keeps the kinds of record apart: contact 7 and appointment 7 share the seed
// and the index but not the stream. Renumbering a kind gives its records other contents for the
// same seed, so a new kind belongs at the end.
enum Stream : std::uint32_t {
  kContactStream = 1,
  kChangeStream,
  kAppointmentStream,
  kRelationStream,
  kSpecialDayStream,
  kBugStream,
};

std::string pickName(SampleRandom& r, std::span<const std::string_view> names) {
  return std::string(r.pick(names));
}

// Text and not a number, so that leading zeros stay: a count of 4 may give "0072".
std::string digits(SampleRandom& r, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += static_cast<char>('0' + r.below(10));
  return text;
}

char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// ANSI letters: ASCII plus the accented range 0xC0..0xFE (capitals 0x20 below
// their small letters; 0xD7 is a sign).
char lowerAnsi(char c) {
  // Where char is signed, \xE9 is a negative number and would fail the test against 0xC0.
  const auto b = static_cast<unsigned char>(c);
  if (b >= 'A' && b <= 'Z') return static_cast<char>(b + 32);
  // \xD6 becomes \xF6. The range stops at 0xDE because 0xDF, the German sharp s, is a small letter
  // already.
  if (b >= 0xC0 && b <= 0xDE && b != 0xD7) return static_cast<char>(b + 0x20);
  return c;
}

bool isAscii(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Most people type names as they are written; some type them in capitals or
// without any, as a phone book collected over years has them. Accented names
// are not put in capitals: the OEM set lacks most accented capitals, and the
// sample is to read back exactly as written.
std::string typedCase(SampleRandom& r, std::string name) {
  // One roll settles both cases: 0 to 7 asks for capitals, 8 to 12 for small letters, and the
  // other 87 in 100 leave the name alone. An accented name that rolls 0 to 7 is left alone too,
  // because the second branch tests the lower bound again.
  const std::uint32_t roll = r.below(100);
  if (roll < 8 && isAscii(name)) {
    std::transform(name.begin(), name.end(), name.begin(), upperAscii);
  } else if (roll >= 8 && roll < 13) {
    std::transform(name.begin(), name.end(), name.begin(), lowerAnsi);
  }
  return name;
}

// Seven names in ten come from the list, where the early positions are favoured; the others are
// put together from syllables. The draws must all come from the generator handed in, since
// contactLastName() repeats them to arrive at the same name as contact().
std::string lastName(SampleRandom& r) {
  if (r.percent(70)) return typedCase(r, std::string(kLastNames[r.skewedBelow(std::size(kLastNames))]));
  std::string name = pickName(r, kNameStarts);
  name += r.pick(std::span<const std::string_view>(kNameMiddles));
  name += r.pick(std::span<const std::string_view>(kNameEnds));
  return typedCase(r, std::move(name));
}

std::string firstName(SampleRandom& r) { return typedCase(r, pickName(r, kFirstNames)); }

// Different remarks up to a length drawn between `shortest` and `size`, so
// that memos range from a few words to full.
std::string remarks(SampleRandom& r, std::span<const std::string_view> pool, std::size_t size, std::size_t shortest) {
  const std::size_t wanted = static_cast<std::size_t>(r.between(static_cast<std::int32_t>(shortest),
                                                                static_cast<std::int32_t>(size)));
  std::uint64_t used = 0;  // the pools have fewer than 64 remarks
  std::string text;
  // A remark already used costs a try and is skipped. The limit of 12 ends the loop even when the
  // pool runs out before the text is long enough, as the six bug descriptions can.
  for (int tries = 0; tries < 12; ++tries) {
    const std::uint32_t i = r.below(static_cast<std::uint32_t>(pool.size()));
    if (used & (1ull << i)) continue;
    const std::string_view more = pool[i];
    // The first remark goes in whatever its length. With wanted at 40, "Vegetarian." and "Plays
    // piano at church." make 11 + 1 + 22 = 34; "Ask about the boat." would bring it to 54, so the
    // text ends there.
    if (!text.empty() && text.size() + 1 + more.size() > wanted) break;
    if (!text.empty()) text += ' ';
    text += more;
    used |= 1ull << i;
  }
  // Only a first remark longer than size can need this cut, as later ones are kept within wanted,
  // which is at most size.
  if (text.size() > size) text.resize(size);
  return text;
}

// Gives forms such as "(212) 555-0147" and, about one time in five, "212-555-0147".
std::string telephone(SampleRandom& r, std::string_view areaCode) {
  std::string number = digits(r, 3) + "-" + digits(r, 4);
  number[0] = static_cast<char>('2' + r.below(8));  // exchanges do not start with 0 or 1
  if (r.percent(80)) return "(" + std::string(areaCode) + ") " + number;
  return std::string(areaCode) + "-" + number;
}

std::string streetAddress(SampleRandom& r) {
  std::string address = std::to_string(r.between(1, r.percent(60) ? 999 : 19999));
  address += ' ';
  if (r.percent(15)) address += std::to_string(r.between(1, 120)) + "th";
  else address += r.pick(std::span<const std::string_view>(kStreets));
  address += ' ';
  address += r.pick(std::span<const std::string_view>(kStreetKinds));
  // A five-digit house number with "Washington Blvd" comes to 21 characters and loses the last
  // one.
  if (address.size() > 20) address.resize(20);
  return address;
}

// Takes the town, postal code, country and numbers from one table row, 92 times in 100 an American
// one. The street and apartment are left to the caller, and a fax number is given only some of the
// time.
void placeContact(SampleRandom& r, Contact& c) {
  if (r.percent(92)) {
    const Place& place = r.pick(std::span<const Place>(kPlaces));
    c.city = place.city;
    c.state = place.state;
    // Three digits from the table and two drawn make the five of a ZIP code. About three in ten
    // get the four-digit addition, as in "10025-1234".
    c.zip = std::string(place.zipPrefix) + digits(r, 2);
    if (r.percent(30)) c.zip += "-" + digits(r, 4);
    c.country = r.percent(85) ? "USA" : "";
    c.telephone = telephone(r, place.areaCode);
    if (r.percent(25)) c.fax = telephone(r, place.areaCode);
    return;
  }
  const AbroadPlace& place = r.pick(std::span<const AbroadPlace>(kAbroad));
  c.city = place.city;
  c.state = place.state;
  c.zip = place.postalCode;
  c.country = place.country;
  // Prefix and digits come to 15 characters together: "+49 89 " takes 7 and leaves 8 digits, "+33
  // 1 " takes 6 and leaves 9.
  c.telephone = std::string(place.dialPrefix) + digits(r, 15 - static_cast<int>(place.dialPrefix.size()));
  if (r.percent(20)) c.fax = std::string(place.dialPrefix) + digits(r, 15 - static_cast<int>(place.dialPrefix.size()));
}

// The range runs from 1 January of the first year to 31 December of the last. A plain number is
// drawn between the two, so this rests on dates being numbers that run on from day to day.
std::int32_t dateBetween(SampleRandom& r, int firstYear, int lastYear) {
  const std::int32_t first = runtime::makeDate(1, 1, firstYear);
  const std::int32_t last = runtime::makeDate(31, 12, lastYear);
  return r.between(first, last);
}

}  // namespace

// The other kinds follow from the number of contacts: 1001 contacts give 500 * 3 + 1 = 1501
// appointments, 1001 relations, 501 special days and 3 bug reports. Bug reports reach their limit
// of 10 at 14000 contacts. With no contacts every count is 0, which matters because each of those
// records draws a contact to belong to.
SampleCounts SampleCounts::forContacts(std::uint32_t contacts) {
  SampleCounts c;
  c.contacts = contacts;
  c.appointments = contacts / 2 * 3 + (contacts % 2);
  c.relations = contacts;
  c.specialDays = (contacts + 1) / 2;
  c.bugReports = contacts == 0 ? 0 : std::min<std::uint32_t>(10, 3 + contacts / 2000);
  return c;
}

SampleContent::SampleContent(std::uint32_t contacts, std::uint64_t seed)
    : counts_(SampleCounts::forContacts(contacts)), seed_(seed) {}

// Sets up the same generator as contact() and stops after the last name, so the result is the name
// of contact(index) without the work of the other fields.
std::string SampleContent::contactLastName(std::uint32_t index) const {
  SampleRandom r(seed_, kContactStream, index);
  return lastName(r);
}

// An optional field that is not chosen keeps the value Contact starts with. Since the generator is
// made anew for each index, the number of draws spent on one contact does not disturb the next.
Contact SampleContent::contact(std::uint32_t index) const {
  SampleRandom r(seed_, kContactStream, index);
  Contact c;
  c.lastName = lastName(r);  // first, as contactLastName() draws it
  c.firstName = firstName(r);
  c.address = streetAddress(r);
  if (r.percent(25)) c.apt = r.pick(std::span<const std::string_view>(kAptForms));
  placeContact(r, c);
  if (r.percent(90)) c.relationship = r.pick(std::span<const std::string_view>(kRelationships));
  if (r.percent(65)) c.comments = remarks(r, kContactRemarks, 200, 10);
  return c;
}

// The same person after an edit: the street, telephone, relationship and comments are drawn anew,
// and everything else stays as contact(index) has it. Changes do not build on each other; change 2
// starts from the original contact, not from change 1.
Contact SampleContent::changedContact(std::uint32_t index, std::uint32_t change) const {
  Contact c = contact(index);
  // The change takes the upper 32 bits and the index the lower, so no two pairs share a key:
  // change 2 of contact 5 is 0x200000005. The widening must come before the shift, since a 32-bit
  // value cannot be shifted by 32.
  SampleRandom r(seed_, kChangeStream, (static_cast<std::uint64_t>(change) << 32) | index);
  c.address = streetAddress(r);
  c.telephone = telephone(r, "555");
  c.relationship = r.pick(std::span<const std::string_view>(kRelationships));
  c.comments = remarks(r, kContactRemarks, 200, 10);
  return c;
}

// Draws the contact that a record belongs to; there must be at least one. The index goes in bare
// here, while the record's own draws use 0x100000000 + index. An index fits in 32 bits, so the two
// keys never meet and the choice of contact does not repeat itself in the fields.
std::uint32_t SampleContent::contactOf(std::uint32_t stream, std::uint32_t index) const {
  SampleRandom r(seed_, stream, index);
  return r.below(counts_.contacts);
}

Appointment SampleContent::appointment(std::uint32_t index) const {
  // The whole contact is built because an appointment carries the first name as well as the last;
  // the other kinds manage with contactLastName().
  const Contact with = contact(contactOf(kAppointmentStream, index));
  SampleRandom r(seed_, kAppointmentStream, 0x100000000ull + index);
  Appointment a;
  a.lastName = with.lastName;
  a.firstName = with.firstName;
  if (r.percent(95)) a.date = dateBetween(r, 2025, 2027);
  // Gives quarter hours from 8:00 to 19:45.
  if (r.percent(90)) a.time = runtime::makeTime(r.between(8, 19), 15 * r.between(0, 3), 0, 0);
  if (r.percent(60)) a.comments = remarks(r, kAppointmentRemarks, 100, 10);
  return a;
}

Relation SampleContent::relation(std::uint32_t index) const {
  // The relation shares its contact's last name, letter case included, and draws a first name of
  // its own. Several relations may fall to one contact and none to another.
  const std::string family = contactLastName(contactOf(kRelationStream, index));
  SampleRandom r(seed_, kRelationStream, 0x100000000ull + index);
  Relation rel;
  rel.relation = r.pick(std::span<const std::string_view>(kRelationKinds));
  rel.lastName = family;
  rel.firstName = firstName(r);
  if (r.percent(95)) rel.birthday = dateBetween(r, 1925, 2024);
  if (r.percent(40)) {
    // Without a birthday the year 1950 stands in, which gives anniversaries from 1970 on. A birth
    // in 1960 means 1980 or later; one in 2010 would mean 2030, so the first year is held at 2025
    // to keep it from passing the last.
    const int born = rel.birthday == 0 ? 1950 : runtime::dateParts(rel.birthday).year;
    rel.anniversary = dateBetween(r, std::min(born + 20, 2025), 2025);
  }
  if (r.percent(30)) rel.specialDay = r.pick(std::span<const std::string_view>(kSpecialDayNames));
  if (r.percent(50)) rel.comments = remarks(r, kRelationRemarks, 100, 10);
  return rel;
}

SpecialDay SampleContent::specialDay(std::uint32_t index) const {
  const std::string family = contactLastName(contactOf(kSpecialDayStream, index));
  SampleRandom r(seed_, kSpecialDayStream, 0x100000000ull + index);
  SpecialDay day;
  day.name = r.pick(std::span<const std::string_view>(kSpecialDayNames));
  // The day is stored as text with its year in full, unlike the dates of appointments and
  // relations, which are numbers.
  day.date = runtime::formatDate(dateBetween(r, 1990, 2027), runtime::DateForm::FullYear);
  day.lastName = family;
  return day;
}

// Report 0 gets an authorization number that begins "ZB60-1001-" and report 1 one that begins
// "ZB60-1002-", so two reports differ even when their four random digits agree. The date is stored
// as text, here with a short year.
BugReport SampleContent::bugReport(std::uint32_t index) const {
  const std::string reporter = contactLastName(contactOf(kBugStream, index));
  SampleRandom r(seed_, kBugStream, 0x100000000ull + index);
  BugReport bug;
  bug.lastName = reporter;
  // The report's number makes the authorization number unique; the rest is decoration.
  bug.authorizationNo = "ZB60-" + std::to_string(1001 + index) + "-" + digits(r, 4);
  bug.bug = r.pick(std::span<const std::string_view>(kBugTitles));
  bug.operatingSystem = r.pick(std::span<const std::string_view>(kOperatingSystems));
  bug.errorMessage = r.pick(std::span<const std::string_view>(kErrorMessages));
  bug.date = runtime::formatDate(dateBetween(r, 1996, 1999), runtime::DateForm::ShortYear);
  bug.description = remarks(r, kBugDescriptions, 100, 20);
  if (r.percent(70)) bug.suggestions = remarks(r, kBugSuggestions, 100, 20);
  return bug;
}

}  // namespace sample
