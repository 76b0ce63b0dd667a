// The progress window both reports show while they scan their file
// (NAMES$PROGRESSWINDOW, BUG_PRINT$PROGRESSWINDOW): a bar in its track, the
// percentage below it and a Cancel button.
#pragma once

#include <string>

#include "runtime/window_definition.h"

namespace reports::progress {

inline constexpr int kUpperText = 1;
inline constexpr int kBar = 2;
inline constexpr int kPercentText = 3;
inline constexpr int kCancel = 4;

inline constexpr int kBarHeight = 6;

// The same window under each report's label.
runtime::WindowDefinition windowDefinition(std::string label);

}  // namespace reports::progress
