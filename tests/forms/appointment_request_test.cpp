// An appointment from start to end as a user makes it, from the names
// browse's Appointments tab: Add opens the appointment form, a day of the
// calendar is clicked and dragged onto the date, a time and a comment are
// typed, OK saves; the appointment shows in the tab's list and is in the
// file. Change and Delete reach the same form.
#include <QTabBar>
#include <QTabWidget>

#include "browse/browse_names.h"
#include "data/assoc.h"
#include "forms/update_tm_window.h"
#include "runtime/called_procedures.h"
#include "runtime/click_region.h"
#include "runtime/date_time.h"
#include "runtime/list_control.h"
#include "shell/procedures.h"
#include "tests/forms/contacts.h"
#include "tests/support/drag_and_drop.h"
#include "zdb/table_check.h"

namespace {

using namespace formtest;
namespace tm = forms::update_tm;

constexpr char kBrowseLabel[] = "BROWSE_NAMES$BROWSEWINDOW";
constexpr char kFormLabel[] = "UPDATE_TM$FORMWINDOW";

struct Stored {
  std::string lastName;
  std::int32_t date;
  std::int32_t time;
  std::string comments;
};

std::vector<Stored> storedAppointments() {
  OpenFile use(data::ASSOC);
  std::vector<Stored> found;
  statements::SetKeyAt(data::ASSOC, data::ASS_BY_DATE);
  for (statements::Next(data::ASSOC); zdb::lastErrorCode() == 0; statements::Next(data::ASSOC)) {
    found.push_back({trimmed(data::ASS_LAST_NAME.get()), data::ASS_MEETD.get(), data::ASS_MEETT.get(),
                     trimmed(data::ASS_COMMENTS.get())});
  }
  return found;
}

class AppointmentRequest : public ::testing::Test {
 protected:
  void SetUp() override {
    call::clearCallState();
    registerWorkingProcedures();
    ASSERT_EQ(addContact({"Carter", "Cy", "", ""}), 0);
    runtime::start(BROWSE_NAMES);
    ASSERT_TRUE(pumpUntil([] { return openWindow(kBrowseLabel) != nullptr; }));
    pump();
    browse = openWindow(kBrowseLabel);
    auto* sheet = qobject_cast<QTabWidget*>(widgetOf(*browse, browse_names::kSheet));
    QTest::mouseClick(sheet->tabBar(), Qt::LeftButton, {}, sheet->tabBar()->tabRect(1).center());
    pump();
    appointments = runtime::listControl(*browse, browse_names::kAppointmentsList);
    ASSERT_TRUE(appointments->isVisible());
  }
  void TearDown() override {
    browse->post(runtime::event::kCloseWindow);
    EXPECT_TRUE(pumpUntil([] { return runtime::Window::openWindows().empty(); }));
    EXPECT_EQ(data::ASSOC.useCount, 0);
    runtime::calledProcedures() = {};
  }

  runtime::Window* pressForForm(int button) {
    click(*browse, button);
    if (!pumpUntil([] { return openWindow(kFormLabel) != nullptr; })) return nullptr;
    pump();
    return openWindow(kFormLabel);
  }

  void saveAndClose(runtime::Window& form) {
    click(form, tm::kOk);
    ASSERT_TRUE(pumpUntil([] { return openWindow(kFormLabel) == nullptr; }));
    pump();
  }

  // The date and time columns of the tab's list.
  std::vector<std::pair<std::int32_t, std::int32_t>> listed() const {
    std::vector<std::pair<std::int32_t, std::int32_t>> rows;
    for (std::size_t n = 1; n <= appointments->page()->rowCount(); ++n) {
      const auto& cells = appointments->page()->row(n)->cells;
      rows.emplace_back(std::get<std::int32_t>(cells.at(0)), std::get<std::int32_t>(cells.at(1)));
    }
    return rows;
  }

  static void replaceText(runtime::Window& form, int field, const QString& text) {
    QWidget* widget = widgetOf(form, field);
    QTest::mouseClick(widget, Qt::LeftButton);
    QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(widget, text);
    pump();
  }

  DataDirectory directory;
  BoxWatcher boxes;
  runtime::Window* browse = nullptr;
  runtime::ListControl* appointments = nullptr;
};

TEST_F(AppointmentRequest, AddedByDraggingADayThenChangedAndDeleted) {
  runtime::Window* form = pressForForm(browse_names::kAppointmentsAdd);
  ASSERT_NE(form, nullptr);

  // Day 15 of the month the calendar opens on, clicked, then dragged.
  const runtime::DateParts today = runtime::dateParts(runtime::today());
  const int k = runtime::makeDate(1, today.month, today.year) % 7 + 15;
  QWidget* grid = nullptr;
  for (QObject* child : form->surface()->children())
    if (auto* region = dynamic_cast<runtime::ClickRegion*>(child)) grid = region;
  ASSERT_NE(grid, nullptr);
  const runtime::DialogUnits units(form->surface()->font());
  const QPoint cell = units.toPixels(QPoint(120 + 10 * ((k - 1) % 7) + 5, 35 + 8 * ((k - 1) / 7) + 4)) - grid->pos();
  QTest::mouseClick(grid, Qt::LeftButton, {}, cell);
  pump();
  testing_gui::dragAndDrop(grid, cell, widgetOf(*form, tm::kDate));
  pump();
  const std::int32_t fifteenth = runtime::makeDate(15, today.month, today.year);
  EXPECT_EQ(form->text(tm::kLastName), "Carter");

  replaceText(*form, tm::kTime, "9:30am");
  replaceText(*form, tm::kComments, "Dentist");
  saveAndClose(*form);

  const std::int32_t half_past_nine = runtime::makeTime(9, 30, 0, 0);
  using Row = std::pair<std::int32_t, std::int32_t>;
  EXPECT_EQ(listed(), std::vector<Row>{Row(fifteenth, half_past_nine)});
  std::vector<Stored> stored = storedAppointments();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].lastName, "Carter");
  EXPECT_EQ(stored[0].date, fifteenth);
  EXPECT_EQ(stored[0].time, half_past_nine);
  EXPECT_EQ(stored[0].comments, "Dentist");

  form = pressForForm(browse_names::kAppointmentsChange);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->text(tm::kTime), "9:30AM");
  EXPECT_EQ(form->text(tm::kComments), "Dentist");
  replaceText(*form, tm::kTime, "4:15pm");
  saveAndClose(*form);
  const std::int32_t quarter_past_four = runtime::makeTime(16, 15, 0, 0);
  EXPECT_EQ(listed(), std::vector<Row>{Row(fifteenth, quarter_past_four)});
  ASSERT_EQ(storedAppointments().size(), 1u);
  EXPECT_EQ(storedAppointments()[0].time, quarter_past_four);

  click(*browse, browse_names::kAppointmentsDelete);
  ASSERT_TRUE(answer(QStringLiteral("Confirm Delete"), QMessageBox::Ok));
  pump();
  EXPECT_TRUE(listed().empty());
  EXPECT_TRUE(storedAppointments().empty());
  EXPECT_EQ(boxes.captions(), QStringList({"Confirm Delete"}));
  EXPECT_EQ(zdb::checkZdbFile("assoc.dat"), std::vector<std::string>{});
}

}  // namespace
