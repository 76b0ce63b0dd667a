/*
 * Shows an HTML help file in a window with a topic list and a search on the left and the page on
 * the right. Loading cuts the file at its headings into sections, each with an anchor, a title and
 * plain text, and the topic list and the search both work from these, so both stay empty until a
 * file has been loaded. Choosing a title in either list looks up its section and scrolls the page
 * to the anchor.
 */
#include "runtime/help_viewer.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextDocumentFragment>
#include <QUrl>
#include <QVBoxLayout>

namespace runtime {

namespace {

// Built into the program, so this page can be shown even when no help file was found.
const char* const kHowToUseHelp = R"(
<h1>How to Use Help</h1>
<p>Help describes each window of Zorbindex and what you can do in it.</p>
<h3>Contents</h3>
<p>The <b>Contents</b> tab on the left lists the topics. Click a topic to read it.
Choose <b>Help | Contents</b> in the program to come back here at any time.</p>
<h3>Searching</h3>
<p>On the <b>Search</b> tab type one or more words and press Enter. Every topic
that contains all of the words is listed; click one to read it. Choose
<b>Help | Search for Help On...</b> to go straight to the search.</p>
<h3>Moving around</h3>
<p>Underlined words lead to other topics. Use Alt+Left to go back to the
topic you came from and Alt+Right to go forward again.</p>
<h3>Closing help</h3>
<p>Close this window with its close box, or press Esc. The program goes on
as before; help never changes your data.</p>
)";

}  // namespace

HelpViewer::HelpViewer(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(QStringLiteral("Zorbindex Help"));
  resize(760, 540);

  // The widgets are created without a parent; adding them to a tab, layout or splitter gives them
  // one, and so ties their lifetime to this window.
  tabs_ = new QTabWidget;
  contents_ = new QListWidget;
  tabs_->addTab(contents_, QStringLiteral("&Contents"));

  auto* searchPage = new QWidget;
  auto* searchLayout = new QVBoxLayout(searchPage);
  searchLayout->addWidget(new QLabel(QStringLiteral("Type the words to look for:")));
  searchEntry_ = new QLineEdit;
  searchEntry_->setClearButtonEnabled(true);
  searchLayout->addWidget(searchEntry_);
  results_ = new QListWidget;
  searchLayout->addWidget(results_);
  tabs_->addTab(searchPage, QStringLiteral("&Search"));

  page_ = new QTextBrowser;
  page_->setOpenLinks(true);

  auto* splitter = new QSplitter;
  splitter->addWidget(tabs_);
  splitter->addWidget(page_);
  // The page takes the extra width when the window grows; the starting widths 220 + 540 add up to
  // the 760 set above.
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({220, 540});
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addWidget(splitter);

  // Enter arrives as itemActivated and a mouse click as itemClicked. Where the desktop activates
  // on a single click both fire, and the second call only scrolls to the same anchor again.
  connect(contents_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { openSection(item->text()); });
  connect(contents_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { openSection(item->text()); });
  connect(results_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { openSection(item->text()); });
  connect(results_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { openSection(item->text()); });
  connect(searchEntry_, &QLineEdit::returnPressed, this, [this] { runSearch(); });
  connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);
}

void HelpViewer::load(const QString& path) {
  path_ = path;
  // Dropping the old sections and titles first lets a second load replace the first instead of
  // adding to it.
  sections_.clear();
  contents_->clear();
  QFile file(path);
  if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
    page_->setHtml(QStringLiteral("<h1>Help is not available</h1><p>The help file ZORB.HLP was not found "
                                  "in the working directory or beside the program.</p>"));
    return;
  }
  const QString html = QString::fromUtf8(file.readAll());
  // Matches only headings whose sole attribute is the id, written exactly this way. The lazy (.*?)
  // stops at the nearest closing tag, and the dot option lets a heading run over several lines.
  static const QRegularExpression heading(QStringLiteral(R"re(<h2 id="([^"]+)">(.*?)</h2>)re"),
                                          QRegularExpression::DotMatchesEverythingOption);
  auto matches = heading.globalMatch(html);
  std::vector<std::pair<QRegularExpressionMatch, qsizetype>> found;
  while (matches.hasNext()) {
    auto match = matches.next();
    found.push_back({match, match.capturedEnd()});
  }
  for (std::size_t i = 0; i < found.size(); ++i) {
    const auto& match = found[i].first;
    // A section's text runs from the end of its own heading to the start of the next, or to the
    // end of the file for the last one. With headings at 100-120 and 500-530, the first text is
    // the 380 characters from 120.
    const qsizetype end = i + 1 < found.size() ? found[i + 1].first.capturedStart() : html.size();
    Section section;
    section.anchor = match.captured(1);
    // Going through a fragment strips inner tags and decodes entities, so "Cut &amp; Paste" is
    // listed as "Cut & Paste".
    section.title = QTextDocumentFragment::fromHtml(match.captured(2)).toPlainText();
    section.text = QTextDocumentFragment::fromHtml(html.mid(found[i].second, end - found[i].second)).toPlainText();
    contents_->addItem(section.title);
    sections_.push_back(section);
  }
  page_->setSource(QUrl::fromLocalFile(path));
}

void HelpViewer::showContents() {
  // Tab numbers follow the order of the addTab calls in the constructor: 0 is Contents, 1 is
  // Search.
  tabs_->setCurrentIndex(0);
  if (!path_.isEmpty()) {
    page_->setSource(QUrl::fromLocalFile(path_));
    page_->scrollToAnchor(QStringLiteral("contents"));
  }
  contents_->setFocus();
}

void HelpViewer::showSearch() {
  tabs_->setCurrentIndex(1);
  searchEntry_->setFocus();
  // With the old query selected, typing replaces it.
  searchEntry_->selectAll();
}

void HelpViewer::showHowToUseHelp() { page_->setHtml(QString::fromUtf8(kHowToUseHelp)); }

QStringList HelpViewer::search(const QString& query) const {
  const QStringList words = query.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  QStringList titles;
  // Without this a blank query would match every section, since all_of is true for an empty list.
  if (words.isEmpty()) return titles;
  for (const Section& section : sections_) {
    // The words contain no white space, so the line break keeps a match from spanning the end of
    // the title and the start of the text.
    const QString haystack = section.title + QLatin1Char('\n') + section.text;
    const bool all = std::all_of(words.begin(), words.end(), [&](const QString& word) {
      // Matches parts of words too: "print" finds "Printer".
      return haystack.contains(word, Qt::CaseInsensitive);
    });
    if (all) titles << section.title;
  }
  return titles;
}

void HelpViewer::runSearch() {
  results_->clear();
  const QStringList titles = search(searchEntry_->text());
  if (titles.isEmpty()) {
    results_->addItem(QStringLiteral("(no topic contains these words)"));
    // Without flags the notice can't be selected or clicked, so it never reaches openSection as a
    // title.
    results_->item(0)->setFlags(Qt::NoItemFlags);
    return;
  }
  results_->addItems(titles);
}

// The lists pass only the title, so it must equal the stored one exactly. The first match in file
// order is opened, and an unknown title does nothing.
void HelpViewer::openSection(const QString& title) {
  for (const Section& section : sections_) {
    if (section.title != title) continue;
    if (page_->source() != QUrl::fromLocalFile(path_)) page_->setSource(QUrl::fromLocalFile(path_));
    page_->scrollToAnchor(section.anchor);
    return;
  }
}

}  // namespace runtime
