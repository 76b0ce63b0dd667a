// Texts of menus, buttons, prompts and tabs mark their access letter with an
// ampersand ("&Search & Add Records"). Qt reads every ampersand as a marker,
// so the text is turned into Qt's form: the first ampersand before a letter or
// digit marks the access key, "&&" stays a literal ampersand, and every other
// ampersand is shown as it stands.
#pragma once

#include <QString>

namespace runtime {

QString accessKeyText(const QString& text);
// A menu item's text; a final "!" marks a command that sits on the menu bar
// itself and is not shown.
QString menuItemText(const QString& text);

}  // namespace runtime
