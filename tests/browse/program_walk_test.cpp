// The whole program as a new user tries it on a sample phone book: every
// working item of the main frame's menu is enabled and opens its window, and
// every record button of every browse (and the buttons of the forms that
// call a lookup list or a report) is enabled and opens its form, its list,
// its report or its confirmation. Nothing is saved: each window is closed
// or cancelled again.
#include <QMessageBox>

#include "browse/browse_names.h"
#include "browse/browse_tm.h"
#include "browse/bugs.h"
#include "browse/sday_browse.h"
#include "forms/bugs_update_window.h"
#include "forms/update_rel_window.h"
#include "menu_copies.h"
#include "tests/forms/form_test_support.h"

namespace {

using browse_testing::MenuBrowseTest;

constexpr char kFrame[] = "MAIN$APPFRAME";
constexpr char kPreview[] = "REPORTPREVIEW$PREVIEWWINDOW";

class ProgramWalk : public MenuBrowseTest {
 protected:
  void SetUp() override {
    MenuBrowseTest::SetUp();
    fillSample(40);
    registerWorkingProcedures();
    started.push_back(runtime::start(MAIN));
    ASSERT_TRUE(testing_gui::pumpUntil([] { return windowLabelled(kFrame) != nullptr; }));
  }

  // Chooses the frame's menu item `field`, which must be enabled; the window
  // `label` it opens, or null.
  runtime::Window* choose(int field, const std::string& label) {
    QAction* item = windowLabelled(kFrame)->menuItem(field);
    EXPECT_TRUE(item && item->isEnabled()) << "menu item " << field;
    if (!item || !item->isEnabled()) return nullptr;
    item->trigger();
    return awaitWindow(label);
  }

  // Presses `button` of `window`, which must be enabled; the window `label`
  // it opens, or null.
  runtime::Window* press(runtime::Window* window, int button, const std::string& label) {
    EXPECT_TRUE(enabled(window, button)) << window->definition().label << " button " << button;
    if (!enabled(window, button)) return nullptr;
    click(window, button);
    return awaitWindow(label);
  }

  static runtime::Window* awaitWindow(const std::string& label) {
    EXPECT_TRUE(testing_gui::pumpUntil([&] { return windowLabelled(label) != nullptr; })) << label;
    browse_testing::settle();
    return windowLabelled(label);
  }

  // Closes `window` as its close box does and waits until it is gone. A form
  // whose opening hook filled in fields asks whether to save them: No.
  static void closeWindow(runtime::Window* window) {
    const std::string label = window->definition().label;
    window->post(runtime::event::kCloseWindow);
    browse_testing::settle();
    if (QMessageBox* box = formtest::boxCaptioned(QStringLiteral("Update Cancelled"))) {
      QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
    }
    EXPECT_TRUE(testing_gui::pumpUntil([&] { return windowLabelled(label) == nullptr; })) << label;
    browse_testing::settle();
  }

  // Presses a browse's Delete: the form asks before it deletes; Cancel keeps
  // the record.
  void pressDelete(runtime::Window* browse, int button) {
    EXPECT_TRUE(enabled(browse, button)) << browse->definition().label << " button " << button;
    if (!enabled(browse, button)) return;
    click(browse, button);
    EXPECT_TRUE(formtest::answer(QStringLiteral("Confirm Delete"), QMessageBox::Cancel)) << button;
    browse_testing::settle();
  }

  // The three record buttons of one list: Add and Change open `form`.
  void walkRecordButtons(runtime::Window* browse, int add, int change, int remove, const std::string& form) {
    if (runtime::Window* opened = press(browse, add, form)) closeWindow(opened);
    if (runtime::Window* opened = press(browse, change, form)) closeWindow(opened);
    pressDelete(browse, remove);
  }
};

TEST_F(ProgramWalk, EveryMenuItemAndEveryButtonOpensItsWindow) {
  runtime::Window* names = choose(-12, "BROWSE_NAMES$BROWSEWINDOW");
  ASSERT_NE(names, nullptr);
  walkRecordButtons(names, browse_names::kNamesAdd, browse_names::kNamesChange, browse_names::kNamesDelete,
                    "UPDATE_NAMES$FORMWINDOW");

  // A contact with appointments and special days, so that every button of
  // the two other tabs has a record to work on.
  runtime::ListControl* contacts = list(names, browse_names::kNamesList);
  for (int row = 0; row < 40; ++row) {
    if (list(names, browse_names::kAppointmentsList)->page()->rowCount() > 0 &&
        list(names, browse_names::kSpecialDaysList)->page()->rowCount() > 0)
      break;
    key(contacts, Qt::Key_Down);
  }
  walkRecordButtons(names, browse_names::kAppointmentsAdd, browse_names::kAppointmentsChange,
                    browse_names::kAppointmentsDelete, "UPDATE_TM$FORMWINDOW");
  walkRecordButtons(names, browse_names::kSpecialDaysAdd, browse_names::kSpecialDaysChange,
                    browse_names::kSpecialDaysDelete, "UPDATE_REL$FORMWINDOW");

  // The relation form's Add calls the special-day lookup list, whose own
  // buttons call the special-day form.
  if (runtime::Window* relation = press(names, browse_names::kSpecialDaysChange, "UPDATE_REL$FORMWINDOW")) {
    if (runtime::Window* lookup = press(relation, forms::update_rel::kAddSpecialDay, "SDAY_BROWSE$BROWSEWINDOW")) {
      walkRecordButtons(lookup, sday_browse::kInsert, sday_browse::kChange, sday_browse::kDelete, "SDAY$FORMWINDOW");
      closeWindow(lookup);
    }
    closeWindow(relation);
  }

  runtime::Window* appointments = choose(-13, "BROWSE_TM$BROWSEWINDOW");
  ASSERT_NE(appointments, nullptr);
  walkRecordButtons(appointments, browse_tm::kInsert, browse_tm::kChange, browse_tm::kDelete, "UPDATE_TM$FORMWINDOW");

  if (runtime::Window* preview = choose(-14, kPreview)) closeWindow(preview);

  runtime::Window* bugs = choose(-16, "BUGS$BROWSEWINDOW");
  ASSERT_NE(bugs, nullptr);
  walkRecordButtons(bugs, bugs::kInsert, bugs::kChange, bugs::kDelete, "BUGS_UPDATE$FORMWINDOW");
  if (runtime::Window* bugForm = press(bugs, bugs::kChange, "BUGS_UPDATE$FORMWINDOW")) {
    if (runtime::Window* preview = press(bugForm, forms::bugs_update::kPrint, kPreview)) closeWindow(preview);
    closeWindow(bugForm);
  }
}

}  // namespace
