// What a form adds to the form engine: its window (built from its definition
// table), which of its controls are the first field and the OK and Cancel
// buttons, the step run right after its window opens, and the handling of
// its own controls.
#pragma once

#include <cstdint>

#include <qcoro/qcorotask.h>

#include "runtime/window.h"
#include "runtime/window_definition.h"

namespace forms {

class FormHooks {
 public:
  virtual ~FormHooks() = default;

  virtual runtime::WindowDefinition windowDefinition() const = 0;
  virtual int firstField() const = 0;
  virtual int okButton() const = 0;
  virtual int cancelButton() const = 0;

  // Right after the window opened, with the request the form carries out:
  // pictures, copied names, drop targets.
  virtual void opened(runtime::Window& window, std::int32_t request) {}
  // An event of one of the form's own controls (not OK or Cancel).
  virtual QCoro::Task<void> controlEvent(runtime::Window& window) { co_return; }
};

}  // namespace forms
