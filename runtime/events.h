// The event codes a window's loop receives, with the numbers the procedures
// use, and the property numbers they read.
#pragma once

#include <optional>
#include <string>

namespace runtime {

namespace event {
constexpr int kAccepted = 0x001;
constexpr int kDrop = 0x013;  // a drag of one of the control's signatures was let go on it
constexpr int kSelected = 0x101;
constexpr int kCloseWindow = 0x201;
constexpr int kCloseDown = 0x202;
constexpr int kOpenWindow = 0x203;
constexpr int kGainFocus = 0x206;
constexpr int kTimer = 0x20B;
constexpr int kCompleted = 0x225;
}  // namespace event

// True while every control of a window is being accepted in turn.
constexpr int kPropAcceptAll = 0x7C9A;

struct MousePoint {
  int x = 0;
  int y = 0;
  bool operator==(const MousePoint&) const = default;
};

struct Event {
  int code = 0;
  int field = 0;  // 0: the window itself
  // Where the mouse was when it caused the event (a click on a region), in
  // dialog units of the window: handled later, the event still knows.
  std::optional<MousePoint> mouse{};
  // What a drop carried: the drag's text and its signature.
  std::string dropText{};
  std::string dropSignature{};
};

}  // namespace runtime
