// The form engine: the one procedure shape every update form follows. It
// takes the request over, counts itself into its files, takes the entry image,
// then either deletes without a window (after confirming) or runs the window's
// event loop (insert, change), and on every way out releases its files, closes
// its window and stores its response.
#pragma once

#include <qcoro/qcorotask.h>

#include "forms/form_hooks.h"
#include "forms/form_settings.h"

namespace forms {

QCoro::Task<void> runUpdateForm(const FormSettings& settings, FormHooks& hooks);

// The forms' window refresh: every control shows its variable again, except
// while the runtime accepts every field in turn, and except a control that
// holds typing not stored yet.
void refreshWindow(runtime::Window& window);

}  // namespace forms
