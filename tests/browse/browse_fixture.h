// A temporary working directory with real data files, filled through the
// statements, and the means to drive a browse window as a user would: its
// list control, its buttons, its entry, and test forms that complete or
// cancel as the test asks.
#pragma once

#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/called_procedures.h"
#include "data/assoc.h"
#include "data/relations.h"
#include "data/zorb.h"
#include "runtime/call_state.h"
#include "runtime/control.h"
#include "runtime/list_control.h"
#include "runtime/list_events.h"
#include "runtime/stored_text.h"
#include "runtime/thread.h"
#include "runtime/window.h"
#include "tests/support/gui_helpers.h"
#include "tools/sample/sample_fill.h"
#include "zdb/engine_error.h"
#include "zdb/statements.h"

namespace browse_testing {

inline std::string trimmed(std::string_view text) { return runtime::trimmedText(text); }

// Lets every posted event of every browse run to its end.
inline void settle() {
  for (int i = 0; i < 40; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Opens a data file for the test's own statements, creating it when missing.
inline void openForTest(data::DataFile& file) {
  statements::Open(file, 0x42);
  if (zdb::lastErrorCode() == 2) {
    statements::Create(file);
    ASSERT_EQ(zdb::lastErrorCode(), 0);
    statements::Open(file, 0x42);
  }
  ASSERT_EQ(zdb::lastErrorCode(), 0) << zdb::lastErrorText();
}

// The record a test form writes: what it does to the buffer before it ends.
struct TestForm {
  std::int32_t response = call::kCompleted;
  std::function<void()> edit;  // changes the record buffer before the write
  std::int32_t requestSeen = -1;
  std::string lastNameSeen;    // the buffer's last name field when the form started
  int calls = 0;
};

class BrowseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(directory.isValid());
    previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(directory.path()));
    call::clearCallState();
  }

  void TearDown() override {
    closeAllBrowses();
    runtime::calledProcedures() = {};
    QDir::setCurrent(previous);
  }

  // --- filling files ------------------------------------------------------
  void addContact(const std::string& last, const std::string& first = "", const std::string& phone = "") {
    openForTest(data::zorb);
    data::clearRecord(data::zorb);
    data::clearMemos(data::zorb);
    data::ZOR_LAST_NAME.set(last);
    data::ZOR_FIRST_NAME.set(first);
    data::ZOR_TELEPHONE.set(phone);
    statements::Add(data::zorb);
    ASSERT_EQ(zdb::lastErrorCode(), 0) << zdb::lastErrorText();
    statements::Close(data::zorb);
  }

  void addAppointment(const std::string& last, std::int32_t date) {
    openForTest(data::ASSOC);
    data::clearRecord(data::ASSOC);
    data::clearMemos(data::ASSOC);
    data::ASS_LAST_NAME.set(last);
    data::ASS_MEETD.set(date);
    statements::Add(data::ASSOC);
    ASSERT_EQ(zdb::lastErrorCode(), 0) << zdb::lastErrorText();
    statements::Close(data::ASSOC);
  }

  void addRelation(const std::string& last, const std::string& specialDay) {
    openForTest(data::RELATIONS);
    data::clearRecord(data::RELATIONS);
    data::clearMemos(data::RELATIONS);
    data::REL_LAST_NAME.set(last);
    data::REL_OTHER2.set(specialDay);
    statements::Add(data::RELATIONS);
    ASSERT_EQ(zdb::lastErrorCode(), 0) << zdb::lastErrorText();
    statements::Close(data::RELATIONS);
  }

  // The sample phone book of `contacts` contacts in the working directory.
  static void fillSample(std::uint32_t contacts) {
    const sample::FillResult result = sample::fillSampleFolder(".", contacts, 1);
    ASSERT_TRUE(result.ok) << result.message;
  }

  // Runs `each` on every record of `key`'s file in key order, read straight
  // from the file while no browse has it open.
  static void forEachInKeyOrder(data::KeyRef key, const std::function<void()>& each) {
    openForTest(*key.file);
    statements::SetKey(*key.file, key);
    for (statements::Next(*key.file); zdb::lastErrorCode() == 0; statements::Next(*key.file)) each();
    statements::Close(*key.file);
  }

  // The value of `field` in the first record whose key is equal to or
  // greater than `value` (as the engine orders keys), blank when none is;
  // also read while no browse has the file open.
  static std::string firstAtOrAfter(data::KeyRef key, const data::StringField& field, const std::string& value) {
    openForTest(*key.file);
    data::clearRecord(*key.file);
    field.set(value);
    statements::SetKeyAt(*key.file, key);
    statements::Next(*key.file);
    const std::string found = zdb::lastErrorCode() == 0 ? trimmed(field.get()) : std::string();
    statements::Close(*key.file);
    return found;
  }

  // --- forms ------------------------------------------------------------
  // A form that takes the request over, carries it out on the record buffer
  // of `file` with the statements, and answers as the test asked.
  static runtime::Procedure formFor(data::DataFile& file, TestForm& form) {
    return [&file, &form]() -> QCoro::Task<void> {
      call::Call call = call::takeOverRequest();
      ++form.calls;
      form.requestSeen = call.request;
      form.lastNameSeen = std::string(file.record.begin(), file.record.begin() + 20);
      if (form.response == call::kCompleted) {
        if (form.edit) form.edit();
        if (call.request == call::kInsert) statements::Add(file);
        if (call.request == call::kChange) statements::Put(file);
        if (call.request == call::kDelete) statements::Delete(file);
        EXPECT_EQ(zdb::lastErrorCode(), 0) << zdb::lastErrorText();
      }
      call.response = form.response;
      call::storeResponse(call);
      co_return;
    };
  }

  // --- windows ----------------------------------------------------------
  static runtime::Window* windowLabelled(const std::string& label, std::size_t copy = 0) {
    std::size_t seen = 0;
    for (runtime::Window* window : runtime::Window::openWindows())
      if (window->definition().label == label && seen++ == copy) return window;
    return nullptr;
  }

  runtime::Window* startBrowse(const runtime::Procedure& procedure, const std::string& label) {
    const std::size_t before = countLabelled(label);
    started.push_back(runtime::start(procedure));
    EXPECT_TRUE(testing_gui::pumpUntil([&] { return countLabelled(label) > before; }));
    settle();
    return windowLabelled(label, before);
  }

  static std::size_t countLabelled(const std::string& label) {
    std::size_t n = 0;
    for (runtime::Window* window : runtime::Window::openWindows())
      if (window->definition().label == label) ++n;
    return n;
  }

  void closeAllBrowses() {
    for (runtime::Window* window : std::vector(runtime::Window::openWindows()))
      window->post(runtime::event::kCloseWindow);
    testing_gui::pumpUntil([] { return runtime::Window::openWindows().empty(); });
    settle();
  }

  static void click(runtime::Window* window, int field) {
    auto* button = qobject_cast<QPushButton*>(window->control(field)->widget());
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
  }

  static bool enabled(runtime::Window* window, int field) { return window->control(field)->widget()->isEnabled(); }

  // The popup menu a right click on `list` opens (null when none opens).
  static QMenu* rightClickPopup(QWidget* list) {
    QTest::mouseClick(list, Qt::RightButton, {}, QPoint(10, list->height() / 2));
    QMenu* menu = nullptr;
    testing_gui::pumpUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; });
    return menu;
  }

  static runtime::ListControl* list(runtime::Window* window, int field) { return runtime::listControl(*window, field); }

  // Makes the list show exactly `rows` rows.
  static void showRows(runtime::ListControl* list, int rows) {
    int height = list->height();
    while (list->visibleRows() > rows && height > 10) list->resize(list->width(), --height);
    while (list->visibleRows() < rows) list->resize(list->width(), ++height);
    settle();
  }

  static void key(QWidget* widget, Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(widget, k, modifiers);
    settle();
  }
  static void type(QWidget* widget, char c) {
    QTest::keyClick(widget, c);
    settle();
  }

  // Column `column` of every row, without trailing blanks.
  static std::vector<std::string> column(runtime::ListControl* list, std::size_t column = 0) {
    std::vector<std::string> values;
    for (std::size_t n = 1; n <= list->page()->rowCount(); ++n) {
      const auto& cell = list->page()->row(n)->cells.at(column);
      if (const auto* text = std::get_if<std::string>(&cell)) values.push_back(trimmed(*text));
      else values.push_back(std::to_string(std::get<std::int32_t>(cell)));
    }
    return values;
  }

  static std::string highlighted(runtime::ListControl* list, std::size_t c = 0) {
    if (list->highlight() == 0) return {};
    return column(list, c).at(static_cast<std::size_t>(list->highlight() - 1));
  }

  QTemporaryDir directory;
  QString previous;
  std::vector<std::shared_ptr<runtime::Thread>> started;
};

}  // namespace browse_testing
