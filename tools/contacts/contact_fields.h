// The one table of what a contact's text is called and where it is stored:
// the column names a spreadsheet shows (CSV headers, and the names problems
// are reported by) and the names file's field for each text of a contact.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "data/zorb.h"
#include "tools/contacts/contact.h"

namespace contacts {

struct TextField {
  std::string_view label;
  std::string Contact::*member;
  const data::StringField* field;
};

inline constexpr std::array<TextField, 12> kTextFields = {{
    {"Last Name", &Contact::lastName, &data::ZOR_LAST_NAME},
    {"First Name", &Contact::firstName, &data::ZOR_FIRST_NAME},
    {"Address", &Contact::address, &data::ZOR_ADDRESS},
    {"Apt", &Contact::apt, &data::ZOR_APT},
    {"City", &Contact::city, &data::ZOR_CITY},
    {"State", &Contact::state, &data::ZOR_STATE},
    {"Postal Code", &Contact::postalCode, &data::ZOR_ZIP},
    {"Country", &Contact::country, &data::ZOR_COUNTRY},
    {"Telephone", &Contact::telephone, &data::ZOR_TELEPHONE},
    {"Fax", &Contact::fax, &data::ZOR_FAX},
    {"Relationship", &Contact::relationship, &data::ZOR_RELATIONSHIP},
    {"Picture", &Contact::picture, &data::ZOR_IMAGE},
}};

inline constexpr std::string_view kCommentsLabel = "Comments";
inline constexpr std::string_view kBirthdayLabel = "Birthday";
inline constexpr std::string_view kAnniversaryLabel = "Anniversary";

}  // namespace contacts
