// An appointment from start to end as a user makes it, from the names
// browse's Appointments tab: Add opens the appointment form, a day of the
// calendar is clicked and dragged onto the date, a time and a comment are
// typed, OK saves; the appointment shows in the tab's list and is in the
// file. Change and Delete reach the same form.
#include "data/assoc.h"
#include "forms/update_tm_window.h"
#include "runtime/date_time.h"
#include "tests/forms/names_browse_tabs.h"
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

}  // namespace
