// Reading a printed PDF back: its words with their boxes (pdftotext -bbox),
// in points from each page's top left corner, and a page turned into a
// picture (pdftoppm), so that tests compare both with the layout's places.
#pragma once

#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <vector>

#include <gtest/gtest.h>

#include "tests/reports/report_test_support.h"

namespace reporttest {

constexpr double kPoint = 72.0 / 1000.0;  // points in a thousandth of an inch

struct Word {
  int page;
  QString text;
  double xMin, yMin, xMax, yMax;
};

inline std::vector<Word> wordsOf(const QString& pdf) {
  const QString html =
      runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}).value_or(QString());
  static const QRegularExpression word(
      QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
  std::vector<Word> words;
  int page = 0;
  for (const QString& line : html.split('\n')) {
    if (line.contains(QStringLiteral("<page "))) ++page;
    const auto match = word.match(line);
    if (match.hasMatch())
      words.push_back({page, match.captured(5), match.captured(1).toDouble(), match.captured(2).toDouble(),
                       match.captured(3).toDouble(), match.captured(4).toDouble()});
  }
  return words;
}

inline const Word* findWord(const std::vector<Word>& words, int page, const QString& text, int occurrence = 0) {
  for (const Word& w : words)
    if (w.page == page && w.text == text && occurrence-- == 0) return &w;
  return nullptr;
}

// The word starts at (x, y) thousandths from the paper's corner: its box's
// left edge there, its top there or just below (the line's leading).
inline void expectWordAt(const std::vector<Word>& words, int page, const QString& text, int x, int y, int occurrence = 0) {
  const Word* w = findWord(words, page, text, occurrence);
  ASSERT_NE(w, nullptr) << text.toStdString() << " on page " << page;
  EXPECT_NEAR(w->xMin, x * kPoint, 2.0) << text.toStdString() << " on page " << page;
  EXPECT_GE(w->yMin, y * kPoint - 1.0) << text.toStdString() << " on page " << page;
  EXPECT_LE(w->yMin, y * kPoint + 5.0) << text.toStdString() << " on page " << page;
}

// One page as a picture at `dpi` dots per inch; null when pdftoppm fails.
inline QImage pageImage(const QString& pdf, int page, int dpi) {
  const QString base = QDir::current().absoluteFilePath(QStringLiteral("page%1").arg(page));
  if (!runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
                                           QString::number(page), QStringLiteral("-l"), QString::number(page),
                                           QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, base}))
    return {};
  return QImage(base + QStringLiteral(".png"));
}

}  // namespace reporttest
