/*
 * Rewrites access-key markup as Qt's; menu texts lose a final "!" first and then go through the
 * same scan.
 */
#include "runtime/access_keys.h"

namespace runtime {

QString accessKeyText(const QString& text) {
  QString shown;
  bool marked = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c != QLatin1Char('&')) {
      shown += c;
      continue;
    }
    // An ampersand at the very end gets a null character here, which is no letter, so it is
    // doubled.
    const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
    if (next == QLatin1Char('&')) {
      shown += QStringLiteral("&&");
      ++i;
    } else if (!marked && next.isLetterOrNumber()) {
      shown += c;
      marked = true;
    } else {
      shown += QStringLiteral("&&");
    }
  }
  return shown;
}

QString menuItemText(const QString& text) {
  return accessKeyText(text.endsWith(QLatin1Char('!')) ? text.chopped(1) : text);
}

}  // namespace runtime
