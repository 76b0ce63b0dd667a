// The zorb file ("zorb.dat", the contacts): its declaration and typed
// references to its fields, keys and memos in the shared buffers.
#pragma once

#include "data/data_file.h"
#include "data/field.h"

namespace data {

// The constants below take just the address of this object, so they can be constexpr although the
// file itself is defined in zorb.cpp.
extern DataFile zorb;

// After the file come the field number, counted from 1, the name, the offset in the record and the
// length. Each offset is the previous offset plus the previous length: 0 + 15 puts ZOR_FIRST_NAME
// at 15, and 15 + 10 puts ZOR_ADDRESS at 25. Changing a length therefore moves every later field.
inline constexpr StringField ZOR_LAST_NAME{&zorb, 1, "ZOR:LAST_NAME", 0, 15};
inline constexpr StringField ZOR_FIRST_NAME{&zorb, 2, "ZOR:FIRST_NAME", 15, 10};
inline constexpr StringField ZOR_ADDRESS{&zorb, 3, "ZOR:ADDRESS", 25, 20};
inline constexpr StringField ZOR_APT{&zorb, 4, "ZOR:APT", 45, 5};
inline constexpr StringField ZOR_CITY{&zorb, 5, "ZOR:CITY", 50, 20};
inline constexpr StringField ZOR_STATE{&zorb, 6, "ZOR:STATE", 70, 2};
inline constexpr StringField ZOR_ZIP{&zorb, 7, "ZOR:ZIP", 72, 10};
inline constexpr StringField ZOR_TELEPHONE{&zorb, 8, "ZOR:TELEPHONE", 82, 15};
inline constexpr StringField ZOR_FAX{&zorb, 9, "ZOR:FAX", 97, 15};
inline constexpr StringField ZOR_RELATIONSHIP{&zorb, 10, "ZOR:RELATIONSHIP", 112, 20};
inline constexpr StringField ZOR_ON1{&zorb, 11, "ZOR:ON1", 132, 20};
inline constexpr StringField ZOR_ON2{&zorb, 12, "ZOR:ON2", 152, 20};
inline constexpr StringField ZOR_ON3{&zorb, 13, "ZOR:ON3", 172, 20};
inline constexpr StringField ZOR_ON4{&zorb, 14, "ZOR:ON4", 192, 20};
inline constexpr StringField ZOR_ON5{&zorb, 15, "ZOR:ON5", 212, 20};
inline constexpr StringField ZOR_ON6{&zorb, 16, "ZOR:ON6", 232, 20};
inline constexpr StringField ZOR_ON7{&zorb, 17, "ZOR:ON7", 252, 20};
// Nine long, unlike the 8 or 20 of the numbered fields after it.
inline constexpr StringField ZOR_DOB{&zorb, 18, "ZOR:DOB", 272, 9};
inline constexpr StringField ZOR_DOB2{&zorb, 19, "ZOR:DOB2", 281, 20};
inline constexpr StringField ZOR_DOB3{&zorb, 20, "ZOR:DOB3", 301, 20};
// Follows ZOR_DOB3 in the record (301 + 20 = 321), so go by the offset and not by the digit.
inline constexpr StringField ZOR_DOB1{&zorb, 21, "ZOR:DOB1", 321, 8};
inline constexpr StringField ZOR_DOB4{&zorb, 22, "ZOR:DOB4", 329, 8};
inline constexpr StringField ZOR_DOB5{&zorb, 23, "ZOR:DOB5", 337, 8};
inline constexpr StringField ZOR_DOB6{&zorb, 24, "ZOR:DOB6", 345, 8};
inline constexpr StringField ZOR_DOB7{&zorb, 25, "ZOR:DOB7", 353, 8};
inline constexpr StringField ZOR_SD1{&zorb, 26, "ZOR:SD1", 361, 20};
inline constexpr StringField ZOR_SD{&zorb, 27, "ZOR:SD", 381, 20};
inline constexpr StringField ZOR_SD2{&zorb, 28, "ZOR:SD2", 401, 20};
inline constexpr StringField ZOR_SD3{&zorb, 29, "ZOR:SD3", 421, 20};
inline constexpr StringField ZOR_SD4{&zorb, 30, "ZOR:SD4", 441, 20};
inline constexpr StringField ZOR_SD5{&zorb, 31, "ZOR:SD5", 461, 20};
inline constexpr StringField ZOR_SD6{&zorb, 32, "ZOR:SD6", 481, 20};
inline constexpr StringField ZOR_SD7{&zorb, 33, "ZOR:SD7", 501, 20};
inline constexpr StringField ZOR_IMAGE{&zorb, 34, "ZOR:IMAGE", 521, 31};
// Ends at 552 + 20 = 572, the record length given in zorb.cpp; the two must change together.
inline constexpr StringField ZOR_COUNTRY{&zorb, 35, "ZOR:COUNTRY", 552, 20};

// Keys and memos are counted from 0, by their place in the lists passed to the DataFile, whereas
// fields are counted from 1.
inline constexpr KeyRef ZOR_KEY_LAST_NAME{&zorb, 0};
inline constexpr MemoRef ZOR_COMMENTS{&zorb, 0};

}  // namespace data
