// The RELATIONS file ("REL.DAT", the relatives and their dates): its declaration and typed
// references to its fields, keys and memos in the shared buffers.
#pragma once

#include "data/data_file.h"
#include "data/field.h"

namespace data {

extern DataFile RELATIONS;

inline constexpr StringField REL_RELATION{&RELATIONS, 1, "REL:RELATION", 0, 20};
inline constexpr LongField REL_ANNIVERSARY{&RELATIONS, 2, "REL:ANNIVERSARY", 20};
inline constexpr LongField REL_BIRTHDAY{&RELATIONS, 3, "REL:BIRTHDAY", 24};
inline constexpr StringField REL_OTHER1{&RELATIONS, 4, "REL:OTHER1", 28, 20};
inline constexpr StringField REL_OTHER2{&RELATIONS, 5, "REL:OTHER2", 48, 20};
inline constexpr StringField REL_OTHER3{&RELATIONS, 6, "REL:OTHER3", 68, 20};
inline constexpr LongField REL_OTHERD1{&RELATIONS, 7, "REL:OTHERD1", 88};
inline constexpr LongField REL_OTHERD2{&RELATIONS, 8, "REL:OTHERD2", 92};
inline constexpr LongField REL_OTHERD3{&RELATIONS, 9, "REL:OTHERD3", 96};
inline constexpr StringField REL_LAST_NAME{&RELATIONS, 10, "REL:LAST_NAME", 100, 20};
inline constexpr StringField REL_FIRST_NAME{&RELATIONS, 11, "REL:FIRST_NAME", 120, 20};

inline constexpr KeyRef REL_BY_RELATION{&RELATIONS, 0};
inline constexpr KeyRef REL_BY_BIRTHDAY{&RELATIONS, 1};
inline constexpr KeyRef REL_BY_LAST_NAME{&RELATIONS, 2};
inline constexpr MemoRef REL_COMMENTS{&RELATIONS, 0};

}  // namespace data
