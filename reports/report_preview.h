// REPORTPREVIEW: shows the pages a report rendered before anything is
// printed: one page, two facing pages or one page enlarged, with paging and
// a jump to any page. CallResponse tells the caller whether to print (1) or
// not (2).
#pragma once

#include <qcoro/qcorotask.h>

#include "runtime/page_queue.h"
#include "runtime/window_definition.h"

QCoro::Task<void> REPORTPREVIEW(const runtime::PageQueue& pages);

namespace reports::preview {

// The seven commands of the menu bar, in order.
inline constexpr int kCancel = 1;
inline constexpr int kPrint = 2;
inline constexpr int kZoom = 3;
inline constexpr int kPreviousPage = 4;
inline constexpr int kNextPage = 5;
inline constexpr int kJump = 6;
inline constexpr int kFacing = 7;

// The page sets: a frame, a picture and a click region each.
inline constexpr int kLeftBox = 8, kLeftPicture = 9, kLeftRegion = 10;
inline constexpr int kRightBox = 11, kRightPicture = 12, kRightRegion = 13;
inline constexpr int kSingleBox = 14, kSinglePicture = 15, kSingleRegion = 16;
inline constexpr int kZoomPicture = 17;

// The jump window.
inline constexpr int kJumpPrompt = 1, kJumpSpin = 2, kJumpOk = 3, kJumpCancel = 4;

const runtime::WindowDefinition& previewWindowDefinition();
runtime::WindowDefinition jumpWindowDefinition(std::int32_t* jumpPage);

}  // namespace reports::preview
