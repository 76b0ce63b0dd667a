// The Specials_Days file ("sdays.dat", the special days): its declaration and typed
// references to its fields, keys and memos in the shared buffers.
// A colon in a name becomes an underscore in the constant (SPE:DATE: is SPE_DATE_).
#pragma once

#include "data/data_file.h"
#include "data/field.h"

namespace data {

extern DataFile Specials_Days;

inline constexpr StringField SPE_S_DAY{&Specials_Days, 1, "SPE:S_DAY", 0, 20};
inline constexpr StringField SPE_DATE_{&Specials_Days, 2, "SPE:DATE:", 20, 12};
inline constexpr StringField SPE_LAST_NAME{&Specials_Days, 3, "SPE:LAST_NAME", 32, 20};

inline constexpr KeyRef SPE_KEY_S_DAY{&Specials_Days, 0};
inline constexpr KeyRef SPE_KEY_DATE_{&Specials_Days, 1};
inline constexpr KeyRef SPE_NAME{&Specials_Days, 2};

}  // namespace data
