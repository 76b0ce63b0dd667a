// Window definitions: the data a procedure keeps beside itself to describe
// its window (label, title, place and size in dialog units, kind, menu and
// controls). The runtime builds the widgets from them; no procedure builds
// widgets by hand.
#pragma once

#include <QColor>
#include <QKeySequence>
#include <QString>
#include <string>
#include <vector>

#include "runtime/binding.h"

namespace runtime {

enum class ControlKind {
  kPrompt,         // a label; its access letter moves the focus to the next control
  kEntry,          // one-line edit through a display picture
  kText,           // static text
  kMultiLineText,  // edit of a longer text (a memo)
  kButton,
  kBox,            // a frame
  kGroup,          // a titled frame
  kImage,          // a picture from a file or a resource
  kSheet,          // the tabs that follow it, up to the next sheet, belong to it
  kTab,            // the controls after a tab are on that tab
  kEndSheet,       // the controls after it lie outside the sheet again
  kDropList,       // choices separated by '|' in the text
  kSpin,           // a number between low and high
  kRegion,         // an invisible area that reports clicks
  kList,           // a page-loaded list; its text is the column format
  kPagePicture,    // a report page, named by its PageQueue entry in the text
};

enum ControlFlag : unsigned {
  kHidden = 1u << 0,
  kDisabled = 1u << 1,
  kDefaultButton = 1u << 2,
  kReadOnly = 1u << 3,   // an entry that shows its variable; selecting it still reports
  kCentered = 1u << 4,   // a text centred in its place
};

struct FontSpec {
  QString family;      // empty: the window's font
  int pointSize = 0;   // 0: the window's size
  bool bold = false;
};

// Sizes of -1 take the control's natural size.
struct ControlDefinition {
  ControlKind kind = ControlKind::kText;
  int field = 0;          // 0: the runtime numbers it
  QString text;
  std::string picture;    // display picture, with or without its at-signs
  int x = 0, y = 0, width = -1, height = -1;
  FontSpec font;
  QColor color;           // invalid: default
  QColor background;
  unsigned flags = 0;
  QKeySequence key;       // a button's key
  QString icon{};         // a button's picture instead of its text: a resource path or a runtime icon
  std::string dragSignature{};  // a region starts drags with it, carrying its variable's value
  QString status;         // shown in the status bar while the control has the focus
  int low = 0, high = 9999;  // range of a spin box
  Binding use;            // the variable the control edits
};

// The standard actions the runtime carries out for a menu item by itself.
enum StandardAction : int {
  kNoStandardAction = 0,
  kTile = 2,
  kCascade = 3,
  kArrangeIcons = 4,
  kHelpContents = 5,
  kHelpOnHelp = 6,
  kHelpSearch = 7,
  kCut = 10,
  kCopy = 11,
  kPaste = 12,
  kClose = 15,
  kPrinterSetup = 16,
};

struct MenuItemDefinition {
  QString text;
  int field = 0;           // negative, as the frame's loop knows the item; 0: none
  QString message;         // shown while highlighted
  StandardAction action = kNoStandardAction;
  bool separator = false;
  std::vector<MenuItemDefinition> items;  // a menu when not empty
  QKeySequence key;
};

enum class WindowKind {
  kFrame,     // the application frame: menu bar, child windows inside
  kMdiChild,  // a child window of the frame
  kDialog,    // a window of its own over the frame
};

struct WindowDefinition {
  std::string label;      // PROCEDURE$LABEL
  QString title;
  int x = 0, y = 0, width = 0, height = 0;  // dialog units
  WindowKind kind = WindowKind::kDialog;
  FontSpec font;          // empty: the runtime's window font
  QString icon;           // a resource path
  bool centered = false;
  bool statusBar = false;  // the frame always has one
  int statusZones = 1;     // the first shows the messages
  std::vector<MenuItemDefinition> menu;
  std::vector<ControlDefinition> controls;
};

}  // namespace runtime
