/*
 * Defines the contacts file by joining its 35 fields, one key on the last name and one memo to the
 * shared declaration.
 */
#include "data/zorb.h"

namespace data {

namespace {

// Listed in field-number order, 1 to 35, which is not always the order of the digits in the names.
constexpr const Field* kFields[] = {
    &ZOR_LAST_NAME, &ZOR_FIRST_NAME, &ZOR_ADDRESS,      &ZOR_APT,  &ZOR_CITY, &ZOR_STATE, &ZOR_ZIP,
    &ZOR_TELEPHONE, &ZOR_FAX,        &ZOR_RELATIONSHIP, &ZOR_ON1,  &ZOR_ON2,  &ZOR_ON3,   &ZOR_ON4,
    &ZOR_ON5,       &ZOR_ON6,        &ZOR_ON7,          &ZOR_DOB,  &ZOR_DOB2, &ZOR_DOB3,  &ZOR_DOB1,
    &ZOR_DOB4,      &ZOR_DOB5,       &ZOR_DOB6,         &ZOR_DOB7, &ZOR_SD1,  &ZOR_SD,    &ZOR_SD2,
    &ZOR_SD3,       &ZOR_SD4,        &ZOR_SD5,          &ZOR_SD6,  &ZOR_SD7,  &ZOR_IMAGE, &ZOR_COUNTRY,
};

}  // namespace

DataFile zorb("zorb", "ZOR", "zorb.dat", zdb::kMayCreate | zdb::kOemCharSet, 572, kFields,
              {{"ZOR:KEY_LAST_NAME", zdb::kKeyDuplicates | zdb::kKeyCaseInsensitive, {&ZOR_LAST_NAME}}},
              {{"ZOR:COMMENTS", 200}});

}  // namespace data
