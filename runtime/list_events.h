// The events a list control posts to its window's queue (with the list's
// field number) and the key codes of its key notifications.
//
// Key codes are the system's: the key's virtual-key number, plus 0x100 with
// Shift, 0x200 with Ctrl and 0x400 with Alt; mouse buttons have codes of their
// own. A notification also carries the character the key typed, if any.
#pragma once

namespace runtime {

namespace event {
constexpr int kNewSelection = 0x002;  // the highlight moved
constexpr int kScrollUp = 0x003;      // one row up
constexpr int kScrollDown = 0x004;    // one row down
constexpr int kPageUp = 0x005;
constexpr int kPageDown = 0x006;
constexpr int kScrollTop = 0x007;
constexpr int kScrollBottom = 0x008;
constexpr int kScrollDrag = 0x00D;    // the thumb was dragged and let go
constexpr int kListKey = 0x00F;       // a key notification
}  // namespace event

namespace key {
constexpr int kRightButton = 2;
constexpr int kDoubleClick = 5;
constexpr int kBackspace = 0x08;
constexpr int kEnter = 0x0D;
constexpr int kSpace = 0x20;
constexpr int kInsert = 0x2D;
constexpr int kDelete = 0x2E;
constexpr int kShift = 0x100;
constexpr int kCtrl = 0x200;
constexpr int kAlt = 0x400;
constexpr int kCtrlEnter = kCtrl | kEnter;  // 0x20D
constexpr int kShift7 = kShift | '7';       // 0x137
}  // namespace key

}  // namespace runtime
