// The help viewer window: a contents list and a search over the sections of
// the help file (an HTML document whose sections are its <h2 id=...> headings),
// and a page on how to use help.
#pragma once

#include <QString>
#include <QWidget>
#include <vector>

class QLineEdit;
class QListWidget;
class QTabWidget;
class QTextBrowser;

namespace runtime {

class HelpViewer : public QWidget {
 public:
  explicit HelpViewer(QWidget* parent = nullptr);

  void load(const QString& path);
  void showContents();
  void showSearch();
  void showHowToUseHelp();
  // Sections whose heading or text holds every word of `query`.
  QStringList search(const QString& query) const;

  QTextBrowser* page() const { return page_; }
  QListWidget* contentsList() const { return contents_; }
  QListWidget* resultsList() const { return results_; }
  QLineEdit* searchEntry() const { return searchEntry_; }

 private:
  struct Section {
    QString anchor;
    QString title;
    QString text;  // plain text, for the search
  };
  void openSection(const QString& title);
  void runSearch();

  QString path_;
  std::vector<Section> sections_;
  QTabWidget* tabs_;
  QListWidget* contents_;
  QLineEdit* searchEntry_;
  QListWidget* results_;
  QTextBrowser* page_;
};

}  // namespace runtime
