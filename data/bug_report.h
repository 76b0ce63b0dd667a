// The bug_report file ("wzorb60.bug", the bug reports): its declaration and typed
// references to its fields, keys and memos in the shared buffers.
#pragma once

#include "data/data_file.h"
#include "data/field.h"

namespace data {

extern DataFile bug_report;

inline constexpr StringField BUG_LAST_NAME{&bug_report, 1, "BUG:LAST_NAME", 0, 20};
inline constexpr StringField BUG_AUTHORAZATION_NO{&bug_report, 2, "BUG:AUTHORAZATION_NO", 20, 20};
inline constexpr StringField BUG_BUG{&bug_report, 3, "BUG:BUG", 40, 20};
inline constexpr StringField BUG_DESCRIPTION{&bug_report, 4, "BUG:DESCRIPTION", 60, 20};
inline constexpr StringField BUG_SUGGESTIONS{&bug_report, 5, "BUG:SUGGESTIONS", 80, 20};
inline constexpr StringField BUG_ERR_MESSAGE{&bug_report, 6, "BUG:ERR_MESSAGE", 100, 20};
inline constexpr StringField BUG_DATE{&bug_report, 7, "BUG:DATE", 120, 20};

inline constexpr KeyRef BUG_KEY_LAST_NAME{&bug_report, 0};
inline constexpr KeyRef BUG_KEY_AUTHORAZATION_NO{&bug_report, 1};
inline constexpr KeyRef BUG_KEY_BUG{&bug_report, 2};
inline constexpr MemoRef BUG_DESC{&bug_report, 0};
inline constexpr MemoRef BUG_SUG{&bug_report, 1};

}  // namespace data
