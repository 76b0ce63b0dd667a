// The ASSOC file ("assoc.dat", the appointments): its declaration and typed
// references to its fields, keys and memos in the shared buffers.
#pragma once

#include "data/data_file.h"
#include "data/field.h"

namespace data {

extern DataFile ASSOC;

inline constexpr StringField ASS_LAST_NAME{&ASSOC, 1, "ASS:LAST_NAME", 0, 20};
inline constexpr StringField ASS_SPECIALD{&ASSOC, 2, "ASS:SPECIALD", 20, 8};
inline constexpr StringField ASS_SPECIAL{&ASSOC, 3, "ASS:SPECIAL", 28, 30};
inline constexpr StringField ASS_FIRST_NAME{&ASSOC, 4, "ASS:FIRST_NAME", 58, 20};
inline constexpr LongField ASS_MEETT{&ASSOC, 5, "ASS:MEETT", 78};
inline constexpr LongField ASS_MEETD{&ASSOC, 6, "ASS:MEETD", 82};

inline constexpr KeyRef ASS_BY_LAST_NAME{&ASSOC, 0};
inline constexpr KeyRef ASS_BY_DATE{&ASSOC, 1};
inline constexpr KeyRef ASS_BY_TIME{&ASSOC, 2};
inline constexpr MemoRef ASS_COMMENTS{&ASSOC, 0};

}  // namespace data
