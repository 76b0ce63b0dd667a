#include "forms/update_names_window.h"

#include "data/zorb.h"
#include "forms/form_settings.h"

namespace forms::update_names {

namespace {

using runtime::Binding;
using runtime::ControlDefinition;
using runtime::ControlKind;
using runtime::FontSpec;

constexpr int kNatural = -1;

Binding bound(const data::StringField& field) {
  return Binding::text(reinterpret_cast<char*>(field.bytes().data()), field.length);
}

Binding bound(const data::MemoRef& memo) {
  zdb::Bytes& buffer = memo.declaration().buffer;
  return Binding::text(reinterpret_cast<char*>(buffer.data()), buffer.size());
}

struct Row {
  int field;
  ControlKind kind;
  QString text;
  const char* picture;
  int x, y, width, height;
  Binding use;
  FontSpec font;
  QColor color;
};

const FontSpec kWindowFont{};
const FontSpec kArial12{QStringLiteral("Arial"), 12, false};
const FontSpec kArial12Bold{QStringLiteral("Arial"), 12, true};
const QColor kDefault{};
const QColor kNavy{0, 0, 128};
const QColor kRed{255, 0, 0};

ControlDefinition control(const Row& row) {
  ControlDefinition definition;
  definition.field = row.field;
  definition.kind = row.kind;
  definition.text = row.text;
  definition.picture = row.picture;
  definition.x = row.x;
  definition.y = row.y;
  definition.width = row.width;
  definition.height = row.height;
  definition.use = row.use;
  definition.font = row.font;
  definition.color = row.color;
  return definition;
}

}  // namespace

runtime::WindowDefinition windowDefinition() {
  using data::ZOR_ADDRESS, data::ZOR_APT, data::ZOR_CITY, data::ZOR_COUNTRY, data::ZOR_FAX, data::ZOR_FIRST_NAME,
      data::ZOR_IMAGE, data::ZOR_LAST_NAME, data::ZOR_RELATIONSHIP, data::ZOR_STATE, data::ZOR_TELEPHONE,
      data::ZOR_ZIP, data::ZOR_COMMENTS;
  constexpr auto kPrompt = ControlKind::kPrompt;
  constexpr auto kEntry = ControlKind::kEntry;
  constexpr int n = kNatural;
  const FontSpec& w = kWindowFont;
  const QColor& d = kDefault;
  const FormSettings& settings = kUpdateNamesSettings;

  const Row rows[] = {
      {1, kPrompt, "&Last Name:", "", 1, 3, n, n, {}, w, d},
      {kLastName, kEntry, "", "S15", 50, 2, n, n, bound(ZOR_LAST_NAME), w, d},
      {3, kPrompt, "&First Name:", "", 119, 2, n, n, {}, w, d},
      {4, kEntry, "", "s10", 162, 2, n, n, bound(ZOR_FIRST_NAME), w, d},
      {5, kPrompt, "&Address:", "", 1, 17, n, n, {}, w, d},
      {6, kEntry, "", "S20", 50, 16, n, n, bound(ZOR_ADDRESS), w, d},
      {7, kPrompt, "&Apt:", "", 140, 16, n, n, {}, w, d},
      {8, kEntry, "", "S5", 157, 16, n, n, bound(ZOR_APT), w, d},
      {9, kPrompt, "&City:", "", 1, 32, n, n, {}, w, d},
      {10, kEntry, "", "S20", 50, 32, n, n, bound(ZOR_CITY), w, d},
      {11, kPrompt, "&State:", "", 139, 32, n, n, {}, w, d},
      {12, kEntry, "", "S2", 162, 32, n, n, bound(ZOR_STATE), w, d},
      {13, kPrompt, "&ZIP:", "", 179, 32, n, n, {}, w, d},
      {14, kEntry, "", "s10", 198, 32, n, n, bound(ZOR_ZIP), w, d},
      {15, kPrompt, "Country:", "", 1, 48, n, n, {}, w, d},
      {16, kEntry, "", "s20", 50, 47, n, n, bound(ZOR_COUNTRY), w, d},
      {17, kPrompt, "&Telephone:", "", 2, 62, n, n, {}, w, d},
      {18, kEntry, "", "s15", 50, 61, n, n, bound(ZOR_TELEPHONE), w, d},
      {19, kPrompt, "&FAX:", "", 121, 62, n, n, {}, w, d},
      {20, kEntry, "", "s15", 140, 61, n, n, bound(ZOR_FAX), w, d},
      {21, kPrompt, "&Comments:", "", 214, 77, n, n, {}, w, d},
      {22, kPrompt, "&Relationship:", "", 145, 48, n, n, {}, w, d},
      {23, kEntry, "", "S20", 193, 46, n, n, bound(ZOR_RELATIONSHIP), w, d},
      {kComments, ControlKind::kMultiLineText, "", "", 178, 93, 110, 70, bound(ZOR_COMMENTS), kArial12, kNavy},
      {25, ControlKind::kBox, "", "", 175, 89, 116, 78, {}, w, d},
      {kAddPicture, ControlKind::kButton, "ADD", "", 140, 167, 22, 13, {}, kArial12Bold, d},
      {kFramePicture, ControlKind::kImage, "D:\\PICS\\TV.GIF", "", 2, 76, 171, 116, {}, w, d},
      {kContactPicture, ControlKind::kImage, "C:\\WINDOWS\\BUBBLES.BMP", "", 17, 89, 112, 74, {}, w, d},
      {kPictureName, kEntry, "", "s31", 15, 167, 125, 13, bound(ZOR_IMAGE), kArial12Bold, kRed},
      {kOk, ControlKind::kButton, settings.okText, "", 4, 196, 40, 12, {}, w, d},
      {kCancel, ControlKind::kButton, settings.cancelText, "", 123, 197, 40, 12, {}, w, d},
      {32, ControlKind::kBox, "", "", 291, 103, 10, 74, {}, w, d},
      {33, ControlKind::kBox, "", "", 201, 167, 90, 10, {}, w, d},
  };

  runtime::WindowDefinition window;
  window.label = std::string(settings.windowLabel);
  window.title = settings.title;
  window.x = 5;
  window.y = 5;
  window.width = 301;
  window.height = 211;
  window.kind = runtime::WindowKind::kDialog;
  for (const Row& row : rows) window.controls.push_back(control(row));
  return window;
}

}  // namespace forms::update_names
