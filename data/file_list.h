// The five data files of the program, all in one list.
#pragma once

#include <array>

#include "data/assoc.h"
#include "data/bug_report.h"
#include "data/relations.h"
#include "data/specials_days.h"
#include "data/zorb.h"

namespace data {

inline constexpr std::array<DataFile*, 5> kDataFiles = {&zorb, &ASSOC, &RELATIONS, &Specials_Days, &bug_report};

// The data layer's start-up step: the engine names a failing file by its
// label ("zorb", "ASSOC", ...) in the error state that messages quote.
void installFileLabels();

}  // namespace data
