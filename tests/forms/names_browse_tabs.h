// The names browse opened on one of its tabs, with the working procedures
// in their slots, for tests that go from a tab's buttons through a form and
// back to the tab's list as a user does.
#pragma once

#include <QTabBar>
#include <QTabWidget>

#include "browse/browse_names.h"
#include "runtime/called_procedures.h"
#include "runtime/click_region.h"
#include "runtime/list_control.h"
#include "shell/procedures.h"
#include "tests/forms/contacts.h"
#include "tests/support/drag_and_drop.h"

namespace formtest {

class NamesBrowseTab : public ::testing::Test {
 protected:
  static constexpr char kBrowseLabel[] = "BROWSE_NAMES$BROWSEWINDOW";

  // A contact to work for, the browse, and the tab (0 names, 1 appointments,
  // 2 special days) with its list.
  void openOnTab(int tab, int listField) {
    call::clearCallState();
    registerWorkingProcedures();
    putContactInBuffers({"Carter", "Cy", "", ""});
    data::ZOR_RELATIONSHIP.set("Brother");
    {
      OpenFile use(data::zorb);
      statements::Add(data::zorb);
      ASSERT_EQ(zdb::lastErrorCode(), 0);
    }
    runtime::start(BROWSE_NAMES);
    ASSERT_TRUE(pumpUntil([] { return openWindow(kBrowseLabel) != nullptr; }));
    pump();
    browse = openWindow(kBrowseLabel);
    auto* sheet = qobject_cast<QTabWidget*>(widgetOf(*browse, browse_names::kSheet));
    QTest::mouseClick(sheet->tabBar(), Qt::LeftButton, {}, sheet->tabBar()->tabRect(tab).center());
    pump();
    list = runtime::listControl(*browse, listField);
    ASSERT_TRUE(list->isVisible());
  }

  void TearDown() override {
    if (browse) browse->post(runtime::event::kCloseWindow);
    EXPECT_TRUE(pumpUntil([] { return runtime::Window::openWindows().empty(); }));
    runtime::calledProcedures() = {};
  }

  runtime::Window* pressForForm(int button, const std::string& formLabel) {
    return formAfter([&] { click(*browse, button); }, formLabel);
  }

  // The form `formLabel` that the user's action opens, or null.
  static runtime::Window* formAfter(const std::function<void()>& action, const std::string& formLabel) {
    action();
    if (!pumpUntil([&] { return openWindow(formLabel) != nullptr; })) return nullptr;
    pump();
    return openWindow(formLabel);
  }

  static void saveAndClose(runtime::Window& form, int okButton) {
    const std::string label = form.definition().label;
    click(form, okButton);
    ASSERT_TRUE(pumpUntil([&] { return openWindow(label) == nullptr; }));
    pump();
  }

  static void replaceText(runtime::Window& form, int field, const QString& text) {
    QWidget* widget = widgetOf(form, field);
    QTest::mouseClick(widget, Qt::LeftButton);
    QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(widget, text);
    pump();
  }

  // The calendar's grid: the one click region of the form.
  static QWidget* calendarGrid(runtime::Window& form) {
    for (QObject* child : form.surface()->children())
      if (auto* region = dynamic_cast<runtime::ClickRegion*>(child)) return region;
    return nullptr;
  }

  // Clicks `day` of the month the calendar opened on (today's), whose grid
  // starts at `gridOrigin` (dialog units), and drags it onto `target`.
  static void dragDay(runtime::Window& form, QPoint gridOrigin, int day, int target) {
    const runtime::DateParts today = runtime::dateParts(runtime::today());
    const int k = runtime::makeDate(1, today.month, today.year) % 7 + day;
    QWidget* grid = calendarGrid(form);
    ASSERT_NE(grid, nullptr);
    const QPoint middle = gridOrigin + QPoint(10 * ((k - 1) % 7) + 5, 8 * ((k - 1) / 7) + 4);
    const QPoint cell = runtime::DialogUnits(form.surface()->font()).toPixels(middle) - grid->pos();
    QTest::mouseClick(grid, Qt::LeftButton, {}, cell);
    pump();
    testing_gui::dragAndDrop(grid, cell, widgetOf(form, target));
    pump();
  }

  // Two columns of every row of the tab's list.
  template <typename First, typename Second>
  std::vector<std::pair<First, Second>> rows() const {
    std::vector<std::pair<First, Second>> found;
    for (std::size_t n = 1; n <= list->page()->rowCount(); ++n) {
      const auto& cells = list->page()->row(n)->cells;
      found.emplace_back(std::get<First>(cells.at(0)), std::get<Second>(cells.at(1)));
    }
    return found;
  }

  DataDirectory directory;
  BoxWatcher boxes;
  runtime::Window* browse = nullptr;
  runtime::ListControl* list = nullptr;
};

}  // namespace formtest
