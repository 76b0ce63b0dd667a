/*
 * Builds the contact dialog as one table of controls, with texts and bindings but no behaviour.
 * The entries are bound to the zorb record buffer, so text stored from them alters the record that
 * the engine compares with its entry image when the window closes. UpdateNamesForm passes the
 * table to the engine and then addresses single controls by their Field numbers, for the picture
 * and the ADD button.
 */
#include "forms/update_names_window.h"

#include "data/field_binding.h"
#include "data/zorb.h"
#include "forms/form_settings.h"

namespace forms::update_names {

namespace {

using runtime::ControlKind;
using runtime::FontSpec;

// The two fonts differ only in the last member: the plain one is for the comments text, the bold
// one for the ADD button and the picture's name.
const FontSpec kArial12{QStringLiteral("Arial"), 12, false};
const FontSpec kArial12Bold{QStringLiteral("Arial"), 12, true};
const QColor kNavy{0, 0, 128};
const QColor kRed{255, 0, 0};

}  // namespace

// The engine calls this once for each insert or change, just before it opens the window; a delete
// shows no window and never gets here.
runtime::WindowDefinition windowDefinition() {
  using data::bound;
  const FormSettings& settings = kUpdateNamesSettings;
  runtime::WindowDefinition window;
  // The label is held as a string_view, which does not convert to std::string implicitly, so the
  // copy is spelled out.
  window.label = std::string(settings.windowLabel);
  window.title = settings.title;
  window.x = 5;
  window.y = 5;
  window.width = 301;
  window.height = 211;
  window.kind = runtime::WindowKind::kDialog;
  // Numbers run from 1 to 33 in table order, and none is 0 because refreshWindow passes over field
  // 0. A control added in between must not shift a number that the Field enum names. Positions
  // depend on each other: the frame picture spans x 2 to 173 and y 76 to 192, and the contact
  // picture (17 to 129, 89 to 163) has to stay inside it. The name entry ends at 15 + 125 = 140,
  // where ADD begins. The contact picture's text here is only a start value, as opened() replaces
  // it with the record's picture name.
  window.controls = {
      {.kind = ControlKind::kPrompt, .field = 1, .text = "&Last Name:", .x = 1, .y = 3},
      {.kind = ControlKind::kEntry, .field = kLastName, .picture = "S15", .x = 50, .y = 2, .use = bound(data::ZOR_LAST_NAME)},
      {.kind = ControlKind::kPrompt, .field = 3, .text = "&First Name:", .x = 119, .y = 2},
      {.kind = ControlKind::kEntry, .field = 4, .picture = "s10", .x = 162, .y = 2, .use = bound(data::ZOR_FIRST_NAME)},
      {.kind = ControlKind::kPrompt, .field = 5, .text = "&Address:", .x = 1, .y = 17},
      {.kind = ControlKind::kEntry, .field = 6, .picture = "S20", .x = 50, .y = 16, .use = bound(data::ZOR_ADDRESS)},
      {.kind = ControlKind::kPrompt, .field = 7, .text = "&Apt:", .x = 140, .y = 16},
      {.kind = ControlKind::kEntry, .field = 8, .picture = "S5", .x = 157, .y = 16, .use = bound(data::ZOR_APT)},
      {.kind = ControlKind::kPrompt, .field = 9, .text = "&City:", .x = 1, .y = 32},
      {.kind = ControlKind::kEntry, .field = 10, .picture = "S20", .x = 50, .y = 32, .use = bound(data::ZOR_CITY)},
      {.kind = ControlKind::kPrompt, .field = 11, .text = "&State:", .x = 139, .y = 32},
      {.kind = ControlKind::kEntry, .field = 12, .picture = "S2", .x = 162, .y = 32, .use = bound(data::ZOR_STATE)},
      {.kind = ControlKind::kPrompt, .field = 13, .text = "&ZIP:", .x = 179, .y = 32},
      {.kind = ControlKind::kEntry, .field = 14, .picture = "s10", .x = 198, .y = 32, .use = bound(data::ZOR_ZIP)},
      {.kind = ControlKind::kPrompt, .field = 15, .text = "Country:", .x = 1, .y = 48},
      {.kind = ControlKind::kEntry, .field = 16, .picture = "s20", .x = 50, .y = 47, .use = bound(data::ZOR_COUNTRY)},
      {.kind = ControlKind::kPrompt, .field = 17, .text = "&Telephone:", .x = 2, .y = 62},
      {.kind = ControlKind::kEntry, .field = 18, .picture = "s15", .x = 50, .y = 61, .use = bound(data::ZOR_TELEPHONE)},
      {.kind = ControlKind::kPrompt, .field = 19, .text = "&FAX:", .x = 121, .y = 62},
      {.kind = ControlKind::kEntry, .field = 20, .picture = "s15", .x = 140, .y = 61, .use = bound(data::ZOR_FAX)},
      {.kind = ControlKind::kPrompt, .field = 21, .text = "&Comments:", .x = 214, .y = 77},
      {.kind = ControlKind::kPrompt, .field = 22, .text = "&Relationship:", .x = 145, .y = 48},
      {.kind = ControlKind::kEntry, .field = 23, .picture = "S20", .x = 193, .y = 46, .use = bound(data::ZOR_RELATIONSHIP)},
      {.kind = ControlKind::kMultiLineText, .field = kComments, .x = 178, .y = 93, .width = 110, .height = 70,
       .font = kArial12, .color = kNavy, .use = bound(data::ZOR_COMMENTS)},
      {.kind = ControlKind::kBox, .field = 25, .x = 175, .y = 89, .width = 116, .height = 78},
      {.kind = ControlKind::kButton, .field = kAddPicture, .text = "ADD", .x = 140, .y = 167, .width = 22, .height = 13,
       .font = kArial12Bold},
      {.kind = ControlKind::kImage, .field = kFramePicture, .text = "D:\\PICS\\TV.GIF", .x = 2, .y = 76, .width = 171,
       .height = 116},
      {.kind = ControlKind::kImage, .field = kContactPicture, .text = "C:\\WINDOWS\\BUBBLES.BMP", .x = 17, .y = 89,
       .width = 112, .height = 74},
      {.kind = ControlKind::kEntry, .field = kPictureName, .picture = "s31", .x = 15, .y = 167, .width = 125, .height = 13,
       .font = kArial12Bold, .color = kRed, .use = bound(data::ZOR_IMAGE)},
      {.kind = ControlKind::kButton, .field = kOk, .text = settings.okText, .x = 4, .y = 196, .width = 40, .height = 12},
      {.kind = ControlKind::kButton, .field = kCancel, .text = settings.cancelText, .x = 123, .y = 197, .width = 40,
       .height = 12},
      {.kind = ControlKind::kBox, .field = 32, .x = 291, .y = 103, .width = 10, .height = 74},
      {.kind = ControlKind::kBox, .field = 33, .x = 201, .y = 167, .width = 90, .height = 10},
  };
  // Boxes 32 and 33 continue box 25, which ends at x 175 + 116 = 291 and y 89 + 78 = 167: one
  // starts at that right edge, the other at that bottom edge, and both end at y 177. Moving box 25
  // means moving all three, and the comments text inside it.
  return window;
}

}  // namespace forms::update_names
