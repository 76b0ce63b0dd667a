// An appointment from start to end as a user makes it, from the names
// browse's Appointments tab: Add opens the appointment form, a day of the
// calendar is clicked and dragged onto the date, a time and a comment are
// typed, OK saves; the appointment shows in the tab's list and is in the
// file. Change and Delete reach the same form. With the appointments browse
// open beside the names browse, each list shows what the other's forms
// wrote once it is brought to the front again.
#include "browse/browse_tm.h"
#include "data/assoc.h"
#include "forms/update_tm_window.h"
#include "runtime/date_time.h"
#include "tests/forms/names_browse_tabs.h"
#include "tests/forms/program_frame.h"
#include "zdb/table_check.h"

namespace {

using namespace formtest;
namespace tm = forms::update_tm;

constexpr char kFormLabel[] = "UPDATE_TM$FORMWINDOW";
const QPoint kGridOrigin(120, 35);

struct Stored {
  std::string lastName;
  std::int32_t date;
  std::int32_t time;
  std::string comments;
};

bool operator==(const Stored& a, const Stored& b) {
  return a.lastName == b.lastName && a.date == b.date && a.time == b.time && a.comments == b.comments;
}

void PrintTo(const Stored& a, std::ostream* out) {
  *out << "{" << a.lastName << "|" << a.date << "|" << a.time << "|" << a.comments << "}";
}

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

class AppointmentRequest : public NamesBrowseTab {
 protected:
  void SetUp() override { openOnTab(1, browse_names::kAppointmentsList); }
  void TearDown() override {
    NamesBrowseTab::TearDown();
    EXPECT_EQ(data::ASSOC.useCount, 0);
  }
};

TEST_F(AppointmentRequest, AddedByDraggingADayThenChangedAndDeleted) {
  runtime::Window* form = pressForForm(browse_names::kAppointmentsAdd, kFormLabel);
  ASSERT_NE(form, nullptr);
  dragDay(*form, kGridOrigin, 15, tm::kDate);
  const runtime::DateParts today = runtime::dateParts(runtime::today());
  const std::int32_t fifteenth = runtime::makeDate(15, today.month, today.year);
  EXPECT_EQ(form->text(tm::kLastName), "Carter");
  replaceText(*form, tm::kTime, "9:30am");
  replaceText(*form, tm::kComments, "Dentist");
  saveAndClose(*form, tm::kOk);

  const std::int32_t halfPastNine = runtime::makeTime(9, 30, 0, 0);
  using Row = std::pair<std::int32_t, std::int32_t>;
  EXPECT_EQ((rows<std::int32_t, std::int32_t>()), std::vector<Row>{Row(fifteenth, halfPastNine)});
  std::vector<Stored> stored = storedAppointments();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].lastName, "Carter");
  EXPECT_EQ(stored[0].date, fifteenth);
  EXPECT_EQ(stored[0].time, halfPastNine);
  EXPECT_EQ(stored[0].comments, "Dentist");

  form = pressForForm(browse_names::kAppointmentsChange, kFormLabel);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->text(tm::kTime), "9:30AM");
  EXPECT_EQ(form->text(tm::kComments), "Dentist");
  replaceText(*form, tm::kTime, "4:15pm");
  saveAndClose(*form, tm::kOk);
  const std::int32_t quarterPastFour = runtime::makeTime(16, 15, 0, 0);
  EXPECT_EQ((rows<std::int32_t, std::int32_t>()), std::vector<Row>{Row(fifteenth, quarterPastFour)});
  ASSERT_EQ(storedAppointments().size(), 1u);
  EXPECT_EQ(storedAppointments()[0].time, quarterPastFour);

  click(*browse, browse_names::kAppointmentsDelete);
  ASSERT_TRUE(answer(QStringLiteral("Confirm Delete"), QMessageBox::Ok));
  pump();
  EXPECT_TRUE((rows<std::int32_t, std::int32_t>()).empty());
  EXPECT_TRUE(storedAppointments().empty());
  EXPECT_EQ(boxes.captions(), QStringList({"Confirm Delete"}));
  EXPECT_EQ(zdb::checkZdbFile("assoc.dat"), std::vector<std::string>{});
}

// The frame with the names browse on the contact's Appointments tab and the
// appointments browse beside it, both from the menu, over appointments of
// two other people.
class AppointmentInBothBrowses : public NamesBrowseTab {
 protected:
  void SetUp() override {
    for (const Stored& other : {Stored{"Adams", kMay2nd, 0, ""}, Stored{"Dunn", kMay2nd, 0, ""}}) {
      OpenFile use(data::ASSOC);
      data::clearRecord(data::ASSOC);
      data::clearMemos(data::ASSOC);
      data::ASS_LAST_NAME.set(other.lastName);
      data::ASS_MEETD.set(other.date);
      statements::Add(data::ASSOC);
      ASSERT_EQ(zdb::lastErrorCode(), 0);
    }
    ASSERT_EQ(addContact({"Carter", "Cy", "", ""}), 0);
    program.open();
    browse = program.choose(-12, "&Search & Add Records", kBrowseLabel);
    ASSERT_NE(browse, nullptr);
    auto* sheet = qobject_cast<QTabWidget*>(widgetOf(*browse, browse_names::kSheet));
    QTest::mouseClick(sheet->tabBar(), Qt::LeftButton, {}, sheet->tabBar()->tabRect(1).center());
    pump();
    list = runtime::listControl(*browse, browse_names::kAppointmentsList);
    appointments = program.choose(-13, "&View Appointments", "BROWSE_TM$BROWSEWINDOW");
    ASSERT_NE(appointments, nullptr);
    all = runtime::listControl(*appointments, browse_tm::kList);
  }
  void TearDown() override {
    program.close();
    browse = nullptr;
    NamesBrowseTab::TearDown();
    EXPECT_EQ(data::ASSOC.useCount, 0);
  }

  // Last name, date and time of every row of the appointments browse.
  std::vector<Stored> allListed() const {
    std::vector<Stored> shown;
    for (std::size_t n = 1; n <= all->page()->rowCount(); ++n) {
      const auto& cells = all->page()->row(n)->cells;
      shown.push_back({trimmed(std::get<std::string>(cells.at(2))), std::get<std::int32_t>(cells.at(0)),
                       std::get<std::int32_t>(cells.at(1)), ""});
    }
    return shown;
  }

  const std::int32_t kMay2nd = runtime::makeDate(2, 5, 2090);  // after every day the calendar opens on
  ProgramFrame program;
  runtime::Window* appointments = nullptr;
  runtime::ListControl* all = nullptr;
};

TEST_F(AppointmentInBothBrowses, AddedOnTheTabThenChangedAddedAndDeletedInTheAppointmentsBrowse) {
  const runtime::DateParts today = runtime::dateParts(runtime::today());
  const std::int32_t fifteenth = runtime::makeDate(15, today.month, today.year);
  const std::int32_t twentieth = runtime::makeDate(20, today.month, today.year);
  const std::int32_t halfPastNine = runtime::makeTime(9, 30, 0, 0);
  const std::int32_t quarterPastFour = runtime::makeTime(16, 15, 0, 0);
  const std::int32_t eight = runtime::makeTime(8, 0, 0, 0);
  using Row = std::pair<std::int32_t, std::int32_t>;
  const Stored adams{"Adams", kMay2nd, 0, ""}, dunn{"Dunn", kMay2nd, 0, ""};
  ASSERT_EQ(allListed(), (std::vector<Stored>{adams, dunn}));

  ProgramFrame::bringToFront(*browse);
  runtime::Window* form = pressForForm(browse_names::kAppointmentsAdd, kFormLabel);
  ASSERT_NE(form, nullptr);
  dragDay(*form, kGridOrigin, 15, tm::kDate);
  replaceText(*form, tm::kTime, "9:30am");
  replaceText(*form, tm::kComments, "Dentist");
  saveAndClose(*form, tm::kOk);
  EXPECT_EQ((rows<std::int32_t, std::int32_t>()), std::vector<Row>{Row(fifteenth, halfPastNine)});
  EXPECT_EQ(allListed(), (std::vector<Stored>{adams, dunn}));  // not in front: not read again yet

  // In front again, the appointments browse reads its page again; the user
  // finds the appointment by typing the name and changes its time.
  ProgramFrame::bringToFront(*appointments);
  EXPECT_EQ(allListed(), (std::vector<Stored>{adams, {"Carter", fifteenth, halfPastNine, ""}, dunn}));
  QTest::keyClick(all, Qt::Key_C);
  pump();
  EXPECT_EQ(all->highlight(), 2);
  form = formAfter([&] { click(*appointments, browse_tm::kChange); }, kFormLabel);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->text(tm::kLastName), "Carter");
  EXPECT_EQ(form->text(tm::kTime), "9:30AM");
  EXPECT_EQ(form->text(tm::kComments), "Dentist");
  replaceText(*form, tm::kTime, "4:15pm");
  saveAndClose(*form, tm::kOk);
  EXPECT_EQ(allListed(), (std::vector<Stored>{adams, {"Carter", fifteenth, quarterPastFour, ""}, dunn}));
  EXPECT_EQ(all->highlight(), 2);
  EXPECT_TRUE(all->hasFocus());

  ProgramFrame::bringToFront(*browse);
  EXPECT_EQ((rows<std::int32_t, std::int32_t>()), std::vector<Row>{Row(fifteenth, quarterPastFour)});

  // A second appointment of the contact, made in the appointments browse,
  // comes after the first of the same name and is highlighted. The names
  // browse keeps its locator text in the contact's name, so the user types
  // the name.
  ProgramFrame::bringToFront(*appointments);
  form = formAfter([&] { QTest::keyClick(all, Qt::Key_Insert); }, kFormLabel);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->text(tm::kLastName), "");
  dragDay(*form, kGridOrigin, 20, tm::kDate);
  replaceText(*form, tm::kTime, "8:00am");
  replaceText(*form, tm::kLastName, "Carter");
  saveAndClose(*form, tm::kOk);
  const Stored first{"Carter", fifteenth, quarterPastFour, ""}, second{"Carter", twentieth, eight, ""};
  EXPECT_EQ(allListed(), (std::vector<Stored>{adams, first, second, dunn}));
  EXPECT_EQ(all->highlight(), 3);

  QTest::keyClick(all, Qt::Key_Delete);
  ASSERT_TRUE(answer(QStringLiteral("Confirm Delete"), QMessageBox::Ok));
  pump();
  EXPECT_EQ(allListed(), (std::vector<Stored>{adams, first, dunn}));
  ProgramFrame::bringToFront(*browse);
  EXPECT_EQ((rows<std::int32_t, std::int32_t>()), std::vector<Row>{Row(fifteenth, quarterPastFour)});
  EXPECT_EQ(storedAppointments(), (std::vector<Stored>{{"Carter", fifteenth, quarterPastFour, "Dentist"}, adams, dunn}));
  EXPECT_EQ(boxes.captions(), QStringList({"Confirm Delete"}));
  EXPECT_EQ(zdb::checkZdbFile("assoc.dat"), std::vector<std::string>{});
}

}  // namespace
