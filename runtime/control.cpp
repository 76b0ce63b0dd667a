/*
 * Wraps one Qt widget for a control definition. The constructor builds, styles and places the
 * widget; display then copies the bound variable into it, and store checks what was typed and
 * writes it back. Signal handlers set modified_ when the content changes, and a completed display
 * or store clears it. The widget belongs to its parent surface and can outlive the control.
 */
#include "runtime/control.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <cmath>

#include "runtime/access_keys.h"
#include "runtime/click_region.h"
#include "runtime/control_icons.h"
#include "runtime/list_control.h"
#include "runtime/page_picture.h"
#include "runtime/picture_source.h"
#include "zdb/charset.h"

namespace runtime {

QString fromAnsi(const std::string& ansi) {
  return QString::fromStdU16String(zdb::charset::ansiToUnicode(ansi));
}

std::string toAnsi(const QString& text) {
  return zdb::charset::unicodeToAnsi(text.toStdU16String());
}

namespace {

// Strips the space padding of fixed-length fields, and null bytes as well.
std::string rightTrimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

// Memo text keeps CR LF line ends; the editor works with LF.
std::string toMemo(const QString& text) {
  // Each LF gains a CR, so the result can be longer than the text in the editor: "a", LF, "b"
  // becomes four bytes. store measures this longer form against the field.
  std::string ansi = toAnsi(text), memo;
  for (char c : ansi) {
    if (c == '\n') memo += '\r';
    memo += c;
  }
  return memo;
}

QString fromMemo(const std::string& memo) {
  std::string plain;
  // Trailing padding goes first, or the editor would show a fixed-length field with a tail of
  // spaces. Line ends at the very end of the memo are kept if no padding follows them.
  for (char c : rightTrimmed(memo))
    if (c != '\r') plain += c;
  return fromAnsi(plain);
}

std::string valueAsText(const PictureValue& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  return std::to_string(std::get<std::int32_t>(v));
}

}  // namespace

// The order matters: build needs the picture for an entry's length limit, and naturalSize measures
// the widget with its final font, so both the picture and the font come before any size.
Control::Control(const ControlDefinition& definition, int field, QWidget* surface,
                 const DialogUnits& units, const QFont& windowFont)
    : definition_(definition), field_(field) {
  // A spec that cannot be read leaves picture_ empty, and the control then works as if it had
  // none.
  if (!definition_.picture.empty()) picture_ = DisplayPicture::fromSpec(definition_.picture);
  widget_ = build(surface);
  setFont(definition_.font, windowFont);
  setColors(definition_.color, definition_.background);
  QSize natural = naturalSize(units);
  QSize size = units.toPixels(QSize(definition_.width, definition_.height));
  // A negative width or height asks for the natural size in that direction.
  if (definition_.width < 0) size.setWidth(natural.width());
  if (definition_.height < 0) size.setHeight(natural.height());
  if (definition_.kind == ControlKind::kDropList) {
    // A drop list's height is that of its list when dropped; closed, it is one line.
    auto* list = static_cast<QComboBox*>(widget_);
    const int rowHeight = std::max(1, QFontMetrics(list->font()).height());
    if (definition_.height > 0) {
      // The defined height includes the closed line: with 90 pixels defined, 20 for the closed box
      // and rows of 14, (90 - 20) / 14 gives 5 visible rows.
      list->setMaxVisibleItems(std::max(1, (size.height() - natural.height()) / rowHeight));
      // Styles that pop the whole list up over the box ignore the count unless told.
      list->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    }
    size.setHeight(natural.height());
  }
  widget_->setGeometry(QRect(units.toPixels(QPoint(definition_.x, definition_.y)), size));
  if (!definition_.icon.isEmpty()) {
    // Leaves 2 pixels around the icon on the shorter side, but never goes below 4. The cast below
    // is valid for button widgets only, so no other kind may be given an icon.
    const int side = std::max(4, std::min(size.width(), size.height()) - 4);
    static_cast<QAbstractButton*>(widget_)->setIconSize(QSize(side, side));
  }
  widget_->setEnabled(!(definition_.flags & kDisabled));
  // Only records the wish; the widget itself is not hidden here.
  hiddenByProgram = definition_.flags & kHidden;
  if (!definition_.status.isEmpty()) widget_->setStatusTip(definition_.status);
}

// Creates the widget as a child of the surface, which owns it from then on. Handlers that capture
// this control must be undone in the destructor: connections go into connections_, and callbacks
// are reset by widget type.
QWidget* Control::build(QWidget* surface) {
  const QString& text = definition_.text;
  switch (definition_.kind) {
    case ControlKind::kPrompt:
      return new QLabel(accessKeyText(text), surface);
    case ControlKind::kText: {
      auto* label = new QLabel(text, surface);
      label->setTextFormat(Qt::PlainText);
      if (definition_.flags & kCentered) label->setAlignment(Qt::AlignCenter);
      return label;
    }
    case ControlKind::kEntry: {
      auto* edit = new QLineEdit(surface);
      // The picture's width takes precedence over the field's capacity; with neither, the entry
      // keeps Qt's own limit.
      if (picture_) edit->setMaxLength(picture_->width());
      else if (definition_.use.capacity() > 0) edit->setMaxLength(static_cast<int>(definition_.use.capacity()));
      edit->setReadOnly(definition_.flags & kReadOnly);
      // textEdited is emitted for typing but not for setText, so filling the entry from the
      // program does not mark it as modified.
      connections_.push_back(QObject::connect(edit, &QLineEdit::textEdited, [this] { modified_ = true; }));
      return edit;
    }
    case ControlKind::kMultiLineText: {
      auto* edit = new QPlainTextEdit(surface);
      edit->setReadOnly(definition_.flags & kReadOnly);
      connections_.push_back(QObject::connect(edit, &QPlainTextEdit::textChanged, [this, edit] {
        // textChanged is also emitted when the program sets the text, so the document's own
        // modified flag is asked as well; display clears that flag after filling the editor.
        if (edit->document()->isModified()) modified_ = true;
      }));
      return edit;
    }
    case ControlKind::kButton: {
      auto* button = new QPushButton(surface);
      if (definition_.icon.isEmpty()) button->setText(accessKeyText(text));
      else button->setIcon(controlIcon(definition_.icon));
      button->setDefault(definition_.flags & kDefaultButton);
      // In a dialog a push button would otherwise become the default when it gets the focus, and
      // Enter would press it instead of the one marked kDefaultButton.
      button->setAutoDefault(false);
      return button;
    }
    case ControlKind::kBox: {
      auto* box = new QFrame(surface);
      box->setFrameShape(QFrame::Box);
      box->setFrameShadow(QFrame::Sunken);
      // Lets clicks through to whatever lies under the frame.
      box->setAttribute(Qt::WA_TransparentForMouseEvents);
      return box;
    }
    case ControlKind::kGroup:
      return new QGroupBox(accessKeyText(text), surface);
    case ControlKind::kImage: {
      auto* image = new QLabel(surface);
      image->setScaledContents(true);
      image->setPixmap(controlPicture(text));
      placeBehindControls(image);
      return image;
    }
    case ControlKind::kSheet:
      return new QTabWidget(surface);
    case ControlKind::kTab:
    case ControlKind::kEndSheet:
      break;  // markers: the window handles them and makes no control
    case ControlKind::kDropList: {
      auto* list = new QComboBox(surface);
      list->addItems(text.split('|', Qt::SkipEmptyParts));
      // activated is emitted for a choice by the user, not for setCurrentIndex.
      connections_.push_back(QObject::connect(list, &QComboBox::activated, [this] { modified_ = true; }));
      return list;
    }
    case ControlKind::kSpin: {
      auto* spin = new QSpinBox(surface);
      spin->setRange(definition_.low, definition_.high);
      // valueChanged is also emitted for setValue, so display has to clear modified_ after it sets
      // the value.
      connections_.push_back(QObject::connect(spin, &QSpinBox::valueChanged, [this] { modified_ = true; }));
      return spin;
    }
    case ControlKind::kList:
      return new ListControl(text, surface);
    case ControlKind::kPagePicture:
      return new PagePicture(surface);
    case ControlKind::kRegion: {
      auto* region = new ClickRegion(surface);
      region->setFocusPolicy(Qt::NoFocus);
      region->dragSignature = definition_.dragSignature;
      // Read through the binding when a drag starts, so the drag carries the variable's value at
      // that moment.
      if (definition_.use.isBound()) region->dragText = [this] { return valueAsText(definition_.use.read()); };
      return region;
    }
  }
  // Tab and end-of-sheet markers arrive here and get a plain widget, so widget_ is never null.
  return new QWidget(surface);
}

// Size in pixels for a control whose definition leaves width or height open. Except for entries,
// prompts and texts, it works from minimum or fixed sizes in dialog units.
QSize Control::naturalSize(const DialogUnits& units) const {
  switch (definition_.kind) {
    case ControlKind::kEntry: {
      // Room for the picture's characters at the average letter width of
      // the entry's own font, and its frame and margins.
      const int chars = picture_ ? picture_->width() : 20;
      QFontMetrics metrics(widget_->font());
      // With a picture 10 characters wide and an average letter of 6.5 pixels this gives 65, and
      // the 8 for frame and margins makes the entry 73 wide. Without a picture, 20 characters are
      // assumed.
      const int textWidth = static_cast<int>(std::ceil(DialogUnits(widget_->font()).averageLetterWidth() * chars));
      return {textWidth + 8, std::max(units.toPixelsY(12), metrics.height() + 6)};
    }
    case ControlKind::kButton:
      return {std::max(units.toPixelsX(40), widget_->sizeHint().width()), units.toPixelsY(14)};
    case ControlKind::kSpin:
    case ControlKind::kDropList:
      return {std::max(units.toPixelsX(40), widget_->sizeHint().width()), units.toPixelsY(12)};
    case ControlKind::kPrompt: {
      // As tall as an entry and centred, so a prompt lines up with the entry
      // it is placed beside.
      static_cast<QLabel*>(widget_)->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      const QSize hint = widget_->sizeHint();
      return {hint.width(), std::max(hint.height(), units.toPixelsY(12))};
    }
    case ControlKind::kText:
      return widget_->sizeHint();
    default:
      return units.toPixels(QSize(20, 20));
  }
}

// The widget is deleted later than its control; its signals must not reach it.
Control::~Control() {
  // The handlers capture this control, so a signal arriving after its end would use a dead object.
  // Lists and regions call plain function members instead of signals, which is why they are
  // emptied separately.
  for (const auto& connection : connections_) QObject::disconnect(connection);
  if (auto* list = dynamic_cast<ListControl*>(widget_)) list->post = nullptr;
  if (auto* region = dynamic_cast<ClickRegion*>(widget_)) {
    region->onClick = nullptr;
    region->dragText = nullptr;
  }
}

// Tells whether store may write the variable: the control must be bound, of an editable kind and
// not read-only. A disabled control still counts, as kDisabled is not looked at.
bool Control::takesInput() const {
  if (!definition_.use.isBound()) return false;
  switch (definition_.kind) {
    case ControlKind::kEntry:
    case ControlKind::kMultiLineText:
    case ControlKind::kDropList:
    case ControlKind::kSpin:
      return !(definition_.flags & kReadOnly);
    default:
      return false;
  }
}

QString Control::formatted() const {
  const PictureValue value = definition_.use.read();
  if (picture_) {
    std::string shown = picture_->format(value);
    // Text pictures lose their padding, so the cursor does not end up behind trailing spaces; the
    // output of other pictures is kept as formatted.
    return fromAnsi(picture_->isText() ? rightTrimmed(shown) : shown);
  }
  return fromAnsi(rightTrimmed(valueAsText(value)));
}

// Copies the variable into the widget and drops any edit not yet stored. Unbound controls return
// early and keep their text and modified_ as they are.
void Control::display() {
  if (!definition_.use.isBound()) return;
  switch (definition_.kind) {
    case ControlKind::kEntry:
      static_cast<QLineEdit*>(widget_)->setText(formatted());
      break;
    case ControlKind::kText:
    case ControlKind::kPrompt:
      static_cast<QLabel*>(widget_)->setText(formatted());
      break;
    case ControlKind::kMultiLineText: {
      auto* edit = static_cast<QPlainTextEdit*>(widget_);
      edit->setPlainText(fromMemo(valueAsText(definition_.use.read())));
      // Must follow setPlainText, so that only later edits count as modifications.
      edit->document()->setModified(false);
      break;
    }
    case ControlKind::kDropList: {
      auto* list = static_cast<QComboBox*>(widget_);
      // findText gives -1 for a value that is not in the list; the first entry is then shown,
      // while the variable keeps its value.
      list->setCurrentIndex(std::max(0, list->findText(formatted().trimmed())));
      break;
    }
    case ControlKind::kSpin: {
      const PictureValue value = definition_.use.read();
      const auto* n = std::get_if<std::int32_t>(&value);
      // A text variable is converted with atoi, so text without a number counts as 0. The spin box
      // then pulls the value into its range: with 1 to 100, a 0 is shown as 1.
      static_cast<QSpinBox*>(widget_)->setValue(n ? *n : std::atoi(valueAsText(value).c_str()));
      break;
    }
    default:
      break;
  }
  // Comes last, because filling a spin box above sets modified_ through its signal.
  modified_ = false;
}

// Writes the widget's content to the variable. A refusal returns false with a message and leaves
// both the variable and modified_ untouched, so the typed text can be corrected and stored again.
// Controls that take no input report success.
Control::Outcome Control::store() {
  if (!takesInput()) return {true, {}};
  if (definition_.kind == ControlKind::kMultiLineText) {
    const std::string memo = toMemo(static_cast<QPlainTextEdit*>(widget_)->toPlainText());
    const std::size_t capacity = definition_.use.capacity();
    // A capacity of 0 means no limit. The size counts the CR added to each line end, so a text can
    // be refused although the editor holds fewer characters.
    if (capacity > 0 && memo.size() > capacity)  // refused rather than cut short
      return {false, "The text is too long: at most " + std::to_string(capacity) + " characters fit"};
    definition_.use.write(memo);
    modified_ = false;
    return {true, {}};
  }
  if (definition_.kind == ControlKind::kSpin) {
    auto* spin = static_cast<QSpinBox*>(widget_);
    if (definition_.use.isText()) definition_.use.write(std::to_string(spin->value()));
    else definition_.use.write(static_cast<std::int32_t>(spin->value()));
    modified_ = false;
    return {true, {}};
  }
  const std::string typed = toAnsi(text());
  if (picture_) {
    // parse both checks and converts; nothing is written unless it accepts the text.
    DisplayPicture::Input input = picture_->parse(typed);
    if (!input.ok) return {false, input.message};
    // A text field edited through a date or time picture keeps the value as
    // the picture shows it, so that it reads the same everywhere.
    if (definition_.use.isText() && !picture_->isText()) definition_.use.write(picture_->format(input.value));
    else definition_.use.write(input.value);
  } else if (definition_.use.isText()) {
    definition_.use.write(typed);
  } else {
    char* end = nullptr;
    const long n = std::strtol(typed.c_str(), &end, 10);
    // The whole text has to be a number: "12" is stored, while "12a", a lone space and an empty
    // entry are refused.
    if (typed.empty() || *end != '\0') return {false, "Invalid number"};
    definition_.use.write(static_cast<std::int32_t>(n));
  }
  modified_ = false;
  return {true, {}};
}

// Labels with an access key return their defined text, since the widget holds the rewritten form
// with doubled ampersands. Other kinds return what the widget shows at the moment, stored or not.
QString Control::text() const {
  switch (definition_.kind) {
    case ControlKind::kPrompt:
    case ControlKind::kButton:
    case ControlKind::kGroup:
    case ControlKind::kImage:
      return definition_.text;  // as defined, before the access key is put in Qt's form
    default:
      break;
  }
  if (auto* edit = qobject_cast<QLineEdit*>(widget_)) return edit->text();
  if (auto* edit = qobject_cast<QPlainTextEdit*>(widget_)) return edit->toPlainText();
  if (auto* label = qobject_cast<QLabel*>(widget_)) return label->text();
  if (auto* list = qobject_cast<QComboBox*>(widget_)) return list->currentText();
  if (auto* spin = qobject_cast<QSpinBox*>(widget_)) return spin->text();
  return definition_.text;
}

void Control::setText(const QString& text) {
  // Kept in step with the widget, because text() reads the definition for several kinds.
  definition_.text = text;
  switch (definition_.kind) {
    case ControlKind::kPrompt:
      static_cast<QLabel*>(widget_)->setText(accessKeyText(text));
      return;
    case ControlKind::kButton:
      // A button with an icon goes on showing only the icon; the new text is merely remembered.
      if (definition_.icon.isEmpty()) static_cast<QAbstractButton*>(widget_)->setText(accessKeyText(text));
      return;
    case ControlKind::kGroup:
      static_cast<QGroupBox*>(widget_)->setTitle(accessKeyText(text));
      return;
    case ControlKind::kImage:
      static_cast<QLabel*>(widget_)->setPixmap(controlPicture(text));
      return;
    case ControlKind::kPagePicture:
      static_cast<PagePicture*>(widget_)->showPage(text);
      return;
    default:
      break;
  }
  // Changes the widget only, not the bound variable. A drop list moves to the entry that matches
  // the text and stays where it is when there is none.
  if (auto* edit = qobject_cast<QLineEdit*>(widget_)) edit->setText(text);
  else if (auto* edit = qobject_cast<QPlainTextEdit*>(widget_)) edit->setPlainText(text);
  else if (auto* label = qobject_cast<QLabel*>(widget_)) label->setText(text);
  else if (auto* list = qobject_cast<QComboBox*>(widget_)) list->setCurrentText(text);
}

// Takes dialog units, as the definition does, and leaves the size alone.
void Control::place(QPoint unitsPosition, const DialogUnits& units) {
  widget_->move(units.toPixels(unitsPosition));
}

// Unlike in the constructor, a negative width or height does not stand for the natural size here.
void Control::resize(QSize unitsSize, const DialogUnits& units) {
  widget_->resize(units.toPixels(unitsSize));
}

// Family and size fall back to the window's font when not given. Bold does not: it comes from the
// spec alone, so a control in a bold window is not bold unless its own spec says so.
void Control::setFont(const FontSpec& font, const QFont& windowFont) {
  QFont f = windowFont;
  if (!font.family.isEmpty()) f.setFamily(font.family);
  if (font.pointSize > 0) f.setPointSize(font.pointSize);
  f.setBold(font.bold);
  widget_->setFont(f);
}

// An invalid colour means "not given" and leaves that part of the palette as it was, so a later
// call can change one of the two colours and keep the other.
void Control::setColors(const QColor& color, const QColor& background) {
  // A box given a colour draws its border in it; others stay sunken.
  if (definition_.kind == ControlKind::kBox && color.isValid()) static_cast<QFrame*>(widget_)->setFrameShadow(QFrame::Plain);
  QPalette palette = widget_->palette();
  if (color.isValid()) {
    // A box drawn in a colour has a plain border of that colour.
    if (definition_.kind == ControlKind::kBox) static_cast<QFrame*>(widget_)->setFrameShadow(QFrame::Plain);
    // Three roles are set because widgets take their text colour from different ones: labels from
    // WindowText, entries from Text and buttons from ButtonText.
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::ButtonText, color);
  }
  if (background.isValid()) {
    // Entries and editors paint their background with Base, labels with Window. A label paints
    // none by itself, so filling has to be switched on too.
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::Base, background);
    widget_->setAutoFillBackground(true);
  }
  widget_->setPalette(palette);
}

}  // namespace runtime
