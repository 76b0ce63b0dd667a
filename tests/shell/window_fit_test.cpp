// Every window of the program, built with real widgets in the fonts it
// uses: each list column and each entry at its natural size is wide enough
// for its picture's text, each list shows as many rows as its height holds
// lines, and no prompt runs into an entry. A new window joins the table
// kWindows below with one line.
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "browse/browse_names.h"
#include "browse/browse_tm.h"
#include "browse/bugs.h"
#include "browse/sday_browse.h"
#include "data/assoc.h"
#include "data/relations.h"
#include "forms/bugs_update_window.h"
#include "forms/sday_window.h"
#include "forms/update_rel_window.h"
#include "forms/update_tm_window.h"
#include "forms/update_names_window.h"
#include "runtime/column_format.h"
#include "runtime/control.h"
#include "runtime/dialog_units.h"
#include "runtime/display_picture.h"
#include "runtime/list_control.h"
#include "runtime/window.h"
#include "tests/support/gui_helpers.h"

namespace {

struct WindowUnderTest {
  const char* name;
  std::function<runtime::WindowDefinition()> definition;
  // The widest text a column shows, by heading, where its field holds no
  // letters (a text picture otherwise stands for that many average letters).
  std::map<std::string, QString> columnTexts;
};

void PrintTo(const WindowUnderTest& window, std::ostream* out) { *out << window.name; }

const WindowUnderTest kWindows[] = {
    {"BROWSE_NAMES", [] { return browse_names::windowDefinition(); }, {{"Telephone", "(602) 705-1339"}}},
    {"UPDATE_NAMES", [] { return forms::update_names::windowDefinition(); }, {}},
    {"BROWSE_TM", [] { return browse_tm::windowDefinition(); }, {}},
    // The layouts give these lists narrower columns than their fields: the
    // longest names the program suggests must still show whole.
    {"SDAY_BROWSE", [] { return sday_browse::windowDefinition(); }, {{"Special Day", "First Day of School"}}},
    {"BUGS", [] { return bugs::windowDefinition(); }, {{"BUG", "Calendar drag fails"}}},
    {"SDAY", [] { return forms::sday::windowDefinition(); }, {}},
    {"BUGS_UPDATE", [] { return forms::bugs_update::windowDefinition(); }, {}},
    {"UPDATE_TM",
     [] {
       using namespace forms::update_tm;
       return windowDefinition(forms::Calendar(kCalendarControls, {{kDate, &data::ASS_MEETD}}));
     },
     {}},
    {"UPDATE_REL",
     [] {
       using namespace forms::update_rel;
       return windowDefinition(forms::Calendar(kCalendarControls, {{kBirthday, &data::REL_BIRTHDAY}}));
     },
     {}},
};

// The pixels a picture's text takes in `font`: the given text, else a text
// picture's characters at the average letter width, else the picture's
// widest value formatted (every digit of these fonts is as wide as another).
double pictureTextWidth(const runtime::DisplayPicture& picture, const QFont& font, const QString& given) {
  const QFontMetricsF metrics(font);
  if (!given.isEmpty()) return metrics.horizontalAdvance(given);
  using Kind = runtime::DisplayPicture::Kind;
  switch (picture.kind()) {
    case Kind::Text: return runtime::DialogUnits(font).averageLetterWidth() * picture.width();
    case Kind::Date: return metrics.horizontalAdvance(runtime::fromAnsi(picture.format(std::int32_t{73000})));
    case Kind::Time: return metrics.horizontalAdvance(runtime::fromAnsi(picture.format(std::int32_t{4668001})));
    default: return metrics.horizontalAdvance(QString(picture.width(), QLatin1Char('8')));
  }
}

double pictureTextWidth(const std::string& spec, const QFont& font) {
  const auto picture = runtime::DisplayPicture::fromSpec(spec);
  return picture ? pictureTextWidth(*picture, font, {}) : 0;
}

class WindowFit : public ::testing::TestWithParam<WindowUnderTest> {
 protected:
  void SetUp() override {
    window = std::make_unique<runtime::Window>(GetParam().definition());
    window->open();
    testing_gui::pump();
  }
  void TearDown() override { window->close(); }
  std::unique_ptr<runtime::Window> window;
};

TEST_P(WindowFit, ListColumnsShowTheirPicturesTextAndAsManyRowsAsTheirLines) {
  int lists = 0;
  for (const runtime::ControlDefinition& definition : window->definition().controls) {
    if (definition.kind != runtime::ControlKind::kList) continue;
    ++lists;
    auto* list = runtime::listControl(*window, definition.field);
    ASSERT_NE(list, nullptr);
    window->select(definition.field);  // its tab shown: laid out as the user sees it
    testing_gui::pump();
    // The heading takes one line: the rest of the height holds rows.
    EXPECT_EQ(list->visibleRows(), definition.height / 8 - 1) << definition.text.toStdString();
    const int rowsRight = list->width() - list->findChild<QScrollBar*>()->width();
    int left = 0;
    for (std::size_t c = 0; c < list->format().columns.size(); ++c) {
      const runtime::ListColumn& column = list->format().columns[c];
      const int shown = std::min(left + list->columnWidth(c), rowsRight) - left;
      const auto given = GetParam().columnTexts.find(column.heading);
      const double needed = pictureTextWidth(column.picture, list->font(),
                                             given == GetParam().columnTexts.end() ? QString() : given->second);
      // The pixel the cell keeps aside falls in the letters' side bearings.
      EXPECT_GE(shown, needed) << column.heading << " in a list " << list->width() << " wide";
      left += list->columnWidth(c);
    }
  }
  if (lists == 0) GTEST_SKIP() << "the window has no list";
}

// The layouts were drawn in Arial (and a few named faces): each text is
// shown in the face its layout names or in the stand-in the program chose
// for it, never in whatever wider face the system falls back to.
TEST_P(WindowFit, EveryControlShowsTheFaceItsLayoutNamesOrItsChosenStandIn) {
  for (const runtime::ControlDefinition& definition : window->definition().controls) {
    runtime::Control* control = window->control(definition.field);
    if (!control) continue;
    const QString named = definition.font.family.isEmpty() ? QStringLiteral("Arial") : definition.font.family;
    const QString family = QFontInfo(control->widget()->font()).family();
    EXPECT_TRUE(family == named || QFont::substitutes(named).contains(family, Qt::CaseInsensitive))
        << definition.field << ": " << family.toStdString() << " for " << named.toStdString();
  }
}

TEST_P(WindowFit, EntriesHoldTheirPicturesTextAndNoPromptRunsIntoAnEntry) {
  std::vector<QRect> entries, prompts;
  std::vector<std::string> promptTexts;
  for (const runtime::ControlDefinition& definition : window->definition().controls) {
    runtime::Control* control = window->control(definition.field);
    if (!control) continue;
    QWidget* widget = control->widget();
    if (definition.kind == runtime::ControlKind::kEntry) {
      entries.push_back(widget->geometry());
      // An entry sized by the layout scrolls its text; one at its natural
      // size must hold its picture's text in its own font.
      auto* edit = static_cast<QLineEdit*>(widget);
      const QMargins margins = edit->textMargins();
      const double room = edit->width() - 8 - margins.left() - margins.right();  // frame and cursor
      if (definition.width < 0)
        EXPECT_GE(room, pictureTextWidth(definition.picture, edit->font()) - 0.5) << definition.picture;
    }
    if (definition.kind == runtime::ControlKind::kPrompt) {
      auto* label = static_cast<QLabel*>(widget);
      const int textWidth = label->fontMetrics().horizontalAdvance(label->text().remove('&'));
      prompts.push_back(QRect(widget->x(), widget->y(), textWidth, widget->height()));
      promptTexts.push_back(definition.text.toStdString());
    }
  }
  for (std::size_t p = 0; p < prompts.size(); ++p) {
    const QRect withGap = prompts[p].adjusted(-2, 0, 2, 0);
    for (const QRect& entry : entries) {
      const bool sameLine = entry.top() < withGap.bottom() && withGap.top() < entry.bottom();
      EXPECT_FALSE(sameLine && entry.intersects(withGap)) << promptTexts[p];
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, WindowFit, ::testing::ValuesIn(kWindows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
