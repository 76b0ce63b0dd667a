// One control of an open window: its widget, built from its definition, and
// the variable it edits through its display picture. Formatting happens on
// display, parsing on store; a value that does not parse leaves the variable
// as it was.
#pragma once

#include <QFont>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/dialog_units.h"
#include "runtime/display_picture.h"
#include "runtime/window_definition.h"

namespace runtime {

class DropTarget;

class Control {
 public:
  Control(const ControlDefinition& definition, int field, QWidget* surface,
          const DialogUnits& units, const QFont& windowFont);
  ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  int field() const { return field_; }
  ControlKind kind() const { return definition_.kind; }
  const ControlDefinition& definition() const { return definition_; }
  QWidget* widget() const { return widget_; }

  // Entries, texts, drop lists and spin boxes bound to a variable.
  bool takesInput() const;
  // The user changed the value since it was last displayed or stored.
  bool modified() const { return modified_; }
  void setModified() { modified_ = true; }

  void display();
  struct Outcome {
    bool ok;
    std::string message;
  };
  Outcome store();

  QString text() const;
  void setText(const QString& text);
  void place(QPoint unitsPosition, const DialogUnits& units);
  void resize(QSize unitsSize, const DialogUnits& units);
  void setFont(const FontSpec& font, const QFont& windowFont);
  void setColors(const QColor& color, const QColor& background);

  // Which tab of which sheet the control lies on (sheet 0: on no sheet).
  int sheetField = 0;
  int tabIndex = -1;
  bool hiddenByProgram = false;
  // The control's drop signatures, once it registered one (owned by the widget).
  DropTarget* dropTarget = nullptr;

 private:
  QWidget* build(QWidget* surface);
  QSize naturalSize(const DialogUnits& units) const;
  QString formatted() const;

  ControlDefinition definition_;
  int field_;
  std::optional<DisplayPicture> picture_;
  QWidget* widget_ = nullptr;
  bool modified_ = false;
  std::vector<QMetaObject::Connection> connections_;
};

// Ansi bytes of a record buffer <-> the text a widget shows.
QString fromAnsi(const std::string& ansi);
std::string toAnsi(const QString& text);

}  // namespace runtime
