// The names form on real files in a directory of its own: the close question
// on every way of closing, inserts, changes (also a change made meanwhile by
// another station), deletes without a window and their retry, the contact's
// picture in the frame and the picture dialog of the ADD button.
#include "forms/update_names.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>

#include "forms/update_names_window.h"
#include "tests/forms/contacts.h"
#include "tests/zdb/other_program.h"
#include "zdb/table_check.h"

namespace {

using namespace formtest;
using namespace forms::update_names;

// Used to find the form among the open windows: to wait for it, to prove that it stayed open, and
// to prove that a delete shows none.
constexpr char kLabel[] = "UPDATE_NAMES$FORMWINDOW";
// These captions do two jobs: answer() gets the one expected next, and boxes.captions() is
// compared with the whole list, so both the questions and their order are pinned.
const QString kSaveChanges = QStringLiteral("Update Cancelled");
const QString kConfirmDelete = QStringLiteral("Confirm Delete");
const QString kDeleteError = QStringLiteral("Delete Operation Error");
// The try-again question, which follows a refused save as well as a failed delete. Yes repeats the
// operation, No gives it up, and after a refused save Cancel keeps the form open.
const QString kUpdateError = QStringLiteral("Record Update Error");
const QString kChangedElsewhere = QStringLiteral("Update Operation Error");

class NamesFormTest : public ::testing::Test {
 protected:
  // Runs after the test body's locals are destroyed, so a test's own OpenFile has ended by now and
  // a use that is still counted was left by the form.
  void TearDown() override { EXPECT_EQ(data::zorb.useCount, 0) << "the form must leave its file"; }

  // The form works on the shared buffers, so they must hold the right record before this call:
  // cleared for an insert, read with readContact() for a change. Callers check the result for null
  // before they use it.
  runtime::Window* openForm(std::int32_t request) {
    startForm(run, request, UPDATE_NAMES);
    return waitForWindow(kLabel, run);
  }
  // An insert starts on cleared buffers, as the browse leaves them.
  runtime::Window* openInsert() {
    // The buffers are global; without this an insert would begin with whatever the last record or
    // test left in them.
    putContactInBuffers({});
    return openForm(call::kInsert);
  }
  // The form runs on the event loop, so its outcome exists only after pumping. Tests assert this
  // before they read run.response.
  bool finished() { return pumpUntil([this] { return run.done; }); }
  // Jones is changed to Peter by another station while the form is open;
  // the user's save is refused with warning 15 (answered). Null on a failure.
  runtime::Window* saveAfterAChangeElsewhere() {
    // Adding comes first, then reading: the read puts the stored record into the buffers, and that
    // is the version the form starts from.
    if (addContact({"Jones", "Tom", "", ""}) != 0 || !readContact("Jones")) return nullptr;
    runtime::Window* window = openForm(call::kChange);
    if (!window) return nullptr;
    {
      // The inner block ends the other station before the user types and saves, so all that the
      // save meets is the changed record in the file.
      OtherStation other(data::zorb);
      if (!other.change("Jones", data::ZOR_FIRST_NAME.offset, "Peter     ")) return nullptr;
    }
    // Gives the user a first name of their own to be refused. It must not reach the file: callers
    // find "Peter" there, neither "my" nor "Tom".
    typeInto(*window, 4, "my");
    click(*window, kOk);
    // On return the warning is answered and the try-again question comes next; each caller answers
    // that one in its own way.
    return answer(kChangedElsewhere, QMessageBox::Ok) ? window : nullptr;
  }

  // Members are destroyed in reverse order, so the directory, declared first, outlasts the box
  // watcher and the run.
  DataDirectory directory;
  BoxWatcher boxes;
  FormRun run;
};

// --- closing and the save question -----------------------------------------

enum class CloseBy { kCancelButton, kEscape, kCloseBox };

// GoogleTest finds this overload through the argument's namespace and prints the way of closing by
// name when a case fails.
void PrintTo(CloseBy how, std::ostream* out) {
  *out << (how == CloseBy::kCancelButton ? "CancelButton" : how == CloseBy::kEscape ? "Escape" : "CloseBox");
}

void closeBy(runtime::Window& window, CloseBy how) {
  switch (how) {
    case CloseBy::kCancelButton: click(window, kCancel); break;
    // The key goes to the widget that has the focus, as a real key press would, so it passes
    // through the entry being edited. Some widget must have the focus here.
    case CloseBy::kEscape: QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); break;
    case CloseBy::kCloseBox: window.topWidget()->close(); break;
  }
  // Lets the form react to the click, key or close before the caller looks for a question or for
  // the end of the run.
  pump();
}

class UntouchedInsert : public NamesFormTest, public ::testing::WithParamInterface<CloseBy> {};

TEST_P(UntouchedInsert, ClosesWithoutAQuestionAndReturnsCancelled) {
  runtime::Window* window = openInsert();
  ASSERT_NE(window, nullptr);
  // The form was started with kInsert, yet the request reads 0 while it is open: it has been taken
  // over and is not left for a procedure called from the form.
  EXPECT_EQ(run.requestWhileOpen, 0);
  EXPECT_EQ(run.responseWhileOpen, 0);
  EXPECT_EQ(focusedField(*window), kLastName);

  closeBy(*window, GetParam());
  ASSERT_TRUE(finished());
  EXPECT_EQ(run.response, call::kCancelled);
  EXPECT_TRUE(boxes.shown.empty()) << boxes.captions().join(", ").toStdString();
  EXPECT_TRUE(directory.holds("zorb.dat"));  // created by the first use
  EXPECT_EQ(recordCount(data::zorb), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryWay, UntouchedInsert,
                         ::testing::Values(CloseBy::kCancelButton, CloseBy::kEscape, CloseBy::kCloseBox));

class EditedInsertClosed : public NamesFormTest, public ::testing::WithParamInterface<CloseBy> {};

// Typing and closing from inside the field still asks: the typed text is not
// lost without a question.
TEST_P(EditedInsertClosed, AsksToSaveOnEveryWayOfClosing) {
  runtime::Window* window = openInsert();
  ASSERT_NE(window, nullptr);
  typeInto(*window, kLastName, "Smith");
  closeBy(*window, GetParam());
  ASSERT_TRUE(answer(kSaveChanges, QMessageBox::Yes));
  ASSERT_TRUE(finished());
  EXPECT_EQ(run.response, call::kCompleted);
  // Finding the contact in the file proves that the pending text went into the record before it
  // was written, and was not merely noticed as a change.
  EXPECT_TRUE(storedContact("Smith").has_value());
}

INSTANTIATE_TEST_SUITE_P(EveryWay, EditedInsertClosed,
                         ::testing::Values(CloseBy::kCancelButton, CloseBy::kEscape, CloseBy::kCloseBox));

TEST_F(NamesFormTest, CancelAfterAnEditAnsweredYesSaves) {
  runtime::Window* window = openInsert();
  ASSERT_NE(window, nullptr);
  typeInto(*window, kLastName, "Smith");
  typeInto(*window, 4, "Anna");
  click(*window, kCancel);
  ASSERT_TRUE(answer(kSaveChanges, QMessageBox::Yes));
  ASSERT_TRUE(finished());
  EXPECT_EQ(run.response, call::kCompleted);
  // Exactly one caption: once Yes has saved the record, the form closes without asking a second
  // time.
  EXPECT_EQ(boxes.captions(), QStringList({kSaveChanges}));
  ASSERT_TRUE(storedContact("Smith").has_value());
  EXPECT_EQ(storedContact("Smith")->firstName, "Anna");
  EXPECT_EQ(recordCount(data::zorb), 1);
}

TEST_F(NamesFormTest, CancelAfterAnEditAnsweredNoLeavesTheFileUntouched) {
  runtime::Window* window = openInsert();
  ASSERT_NE(window, nullptr);
  typeInto(*window, kLastName, "Smith");
  click(*window, kCancel);
  ASSERT_TRUE(answer(kSaveChanges, QMessageBox::No));
  ASSERT_TRUE(finished());
  EXPECT_EQ(run.response, call::kCancelled);
  // An insert that is given up leaves nothing behind, not even a blank record.
  EXPECT_EQ(recordCount(data::zorb), 0);
}

TEST_F(NamesFormTest, CancelAfterAnEditAnsweredCancelKeepsTheFormOpen) {
  runtime::Window* window = openInsert();
  ASSERT_NE(window, nullptr);
  typeInto(*window, kLastName, "Smith");
  typeInto(*window, 6, "1 Main Street");
  click(*window, kCancel);
  ASSERT_TRUE(answer(kSaveChanges, QMessageBox::Cancel));
  // Gives a form that wrongly went on closing the time to do so; without it the next checks could
  // pass too early.
  pump();
  EXPECT_FALSE(run.done);
  // Compares the pointer, so a form that closed and opened again would not pass.
  ASSERT_EQ(openWindow(kLabel), window);
  // The focus returns to the last name, although the user typed last in field 6.
  EXPECT_EQ(focusedField(*window), kLastName);
  EXPECT_EQ(window->text(kLastName), "Smith");  // the user's input stays

  click(*window, kCancel);  // asked again
  ASSERT_TRUE(answer(kSaveChanges, QMessageBox::No));
  ASSERT_TRUE(finished());
  EXPECT_EQ(run.response, call::kCancelled);
  EXPECT_EQ(recordCount(data::zorb), 0);
}

// Regaining the focus shows the buffers again, but not over typing that was
// not stored yet.
TEST_F(NamesFormTest, RegainingTheFocusKeepsTypingNotStoredYet) {
  runtime::Window* window = openInsert();
  ASSERT_NE(window, nullptr);
  typeInto(*window, kLastName, "Smith");
  data::ZOR_CITY.set("Springfield");  // as another thread could leave the buffer
  window->post(runtime::event::kGainFocus);
  pump();
  // The two checks belong together: the last name keeps its typing although the buffer did not
  // have it yet, while the untouched field 10 takes the new value from its buffer.
  EXPECT_EQ(window->text(kLastName), "Smith");
  EXPECT_EQ(window->text(10), "Springfield");
  click(*window, kOk);
  ASSERT_TRUE(finished());
  EXPECT_EQ(run.response, call::kCompleted);
  EXPECT_TRUE(storedContact("Smith").has_value());
}

TEST_F(NamesFormTest, OkAddsTheContactWithItsComments) {
  runtime::Window* window = openInsert();
  ASSERT_NE(window, nullptr);
  typeInto(*window, kLastName, "Brown");
  typeInto(*window, kComments, "Met at the fair");
  click(*window, kOk);
  ASSERT_TRUE(finished());
  EXPECT_EQ(run.response, call::kCompleted);
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(trimmed(data::ZOR_LAST_NAME.get()), "Brown");  // the buffer holds the record as written
  const auto stored = storedContact("Brown");
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->comments, "Met at the fair");
  // The check returns its findings as strings. Comparing with an empty vector, instead of asking
  // for empty(), prints the findings when the test fails.
  EXPECT_EQ(zdb::checkZdbFile("zorb.dat"), std::vector<std::string>{});
}

// --- changes ------------------------------------------------------------------

TEST_F(NamesFormTest, ChangeOfTheMemoAloneCounts) {
  ASSERT_EQ(addContact({"Jones", "Tom", "old note", ""}), 0);
  OpenFile use(data::zorb);  // the browse keeps the file open around its forms
  ASSERT_TRUE(readContact("Jones"));
  runtime::Window* window = openForm(call::kChange);
  ASSERT_NE(window, nullptr);
  QWidget* comments = widgetOf(*window, kComments);
  comments->setFocus();
  // Moves the cursor behind the existing text, so that the typing is appended: "old note" becomes
  // "old note and more". Typed at the start, it would come out in front.
  QTest::keyClick(comments, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClicks(comments, " and more");
  click(*window, kCancel);
  // The memo is declared apart from the record's fields, so comparing the record alone would miss
  // this edit and close without the question.
  ASSERT_TRUE(answer(kSaveChanges, QMessageBox::Yes));
  ASSERT_TRUE(finished());
  EXPECT_EQ(run.response, call::kCompleted);
  EXPECT_EQ(storedContact("Jones")->comments, "old note and more");
  EXPECT_EQ(storedContact("Jones")->firstName, "Tom");
}

TEST_F(NamesFormTest, ChangeSavedWithOk) {
  ASSERT_EQ(addContact({"Jones", "Tom", "", ""}), 0);
  OpenFile use(data::zorb);
  ASSERT_TRUE(readContact("Jones"));
  runtime::Window* window = openForm(call::kChange);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->text(4), "Tom");
  QWidget* firstName = widgetOf(*window, 4);
  firstName->setFocus();
  // Selects the whole entry so that the typing replaces "Tom" instead of being added to it.
  QTest::keyClick(firstName, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(firstName, "Thomas");
  click(*window, kOk);
  ASSERT_TRUE(finished());
  EXPECT_EQ(run.response, call::kCompleted);
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(storedContact("Jones")->firstName, "Thomas");
  // Still one record: the change rewrote the contact and did not add a second one.
  EXPECT_EQ(recordCount(data::zorb), 1);
}

// The save finds the other station's version: the routine says so, the form
// asks whether to try again (the same refusal), then No closes, and as the
// buffers now differ from the entry image the save question comes too.
TEST_F(NamesFormTest, ChangeMadeMeanwhileElsewhereIsNotOverwritten) {
  OpenFile use(data::zorb);
  runtime::Window* window = saveAfterAChangeElsewhere();
  ASSERT_NE(window, nullptr);
  // A retry must not turn into an overwrite: the second attempt is refused like the first and
  // brings both boxes again.
  ASSERT_TRUE(answer(kUpdateError, QMessageBox::Yes));  // again: refused again
  ASSERT_TRUE(answer(kChangedElsewhere, QMessageBox::Ok));
  ASSERT_TRUE(answer(kUpdateError, QMessageBox::No));
  ASSERT_TRUE(answer(kSaveChanges, QMessageBox::No));
  ASSERT_TRUE(finished());
  EXPECT_EQ(run.response, call::kCancelled);
  // front() is the first box of the run, the warning that saveAfterAChangeElsewhere() answered.
  EXPECT_EQ(boxes.shown.front().text, "This record was changed by another station.");
  EXPECT_EQ(storedContact("Jones")->firstName, "Peter");
}

// Cancel keeps the form open on what its buffers now hold, the other
// station's version, without waiting for a click or a regained focus.
TEST_F(NamesFormTest, RefusedChangeKeptOpenShowsTheStoredVersionAtOnce) {
  OpenFile use(data::zorb);
  runtime::Window* window = saveAfterAChangeElsewhere();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(answer(kUpdateError, QMessageBox::Cancel));
  ASSERT_FALSE(run.done);
  // There is no pump() between the answer and these checks: "my" must already have given way to
  // the stored name.
  EXPECT_EQ(window->text(4), "Peter");
  // The entry must not count as typed in any more, because typing not stored yet is kept when the
  // buffers are shown again.
  EXPECT_FALSE(window->control(4)->modified());
  click(*window, kCancel);
  // The question comes although nothing was typed since: the buffers hold "Peter", while the form
  // was entered with "Tom".
  ASSERT_TRUE(answer(kSaveChanges, QMessageBox::No));
  ASSERT_TRUE(finished());
  EXPECT_EQ(run.response, call::kCancelled);
  EXPECT_EQ(storedContact("Jones")->firstName, "Peter");
}

// --- deletes ----------------------------------------------------------------

struct DeleteCase {
  // Also becomes the last part of the test's name, so it must be unique and made of letters,
  // digits or underscores.
  const char* name;
  QMessageBox::StandardButton confirm;
  // When set, the test goes through two failed attempts, and `captions` must list the boxes of
  // both.
  bool heldElsewhere;  // another program holds the record: the delete fails
  std::int32_t response;
  QStringList captions;
  std::int32_t recordsAfter;
};

void PrintTo(const DeleteCase& c, std::ostream* out) { *out << c.name; }

// Another program that holds the contact until it is told to let go.
int holdContact(zdbtest::OtherProgram& self, const std::string& lastName) {
  // The process starts early but waits here until the parent has read the contact; holding it
  // sooner could disturb that read. The return values 1 and 2 reach the parent as the exit code.
  if (self.receive() != 'g') return 1;
  // A declaration of its own, copied from the shared one with its keys and memos, gives this
  // program its own record buffer and its own opening of the file.
  zdb::FileDeclaration other(data::zorb.fileName, data::zorb.attributes, data::zorb.recordLength,
                             data::zorb.recordDescriptor);
  for (const zdb::KeyDeclaration& key : data::zorb.keys) other.addKey(key.name, key.flags, key.components);
  for (const zdb::MemoDeclaration& memo : data::zorb.memos) other.addMemo(memo.name, memo.size, memo.flags);
  statements::Share(other, 0x42);
  // The key value is taken from the record buffer. This relies on the last name lying at the start
  // of the record and on the first key beginning with it; the blanks pad the rest.
  std::fill(other.record.begin(), other.record.end(), ' ');
  std::copy(lastName.begin(), lastName.end(), other.record.begin());
  // Hold comes before the read it applies to: the GetByKey that follows both fetches the contact
  // and holds it.
  statements::Hold(other);
  statements::GetByKey(other, other.keys.front());
  if (zdb::lastErrorCode() != 0) return 2;
  // Sent only after the read succeeded, so the parent does not start its delete before the record
  // is held.
  self.send('h');
  self.receive();  // until the parent is done
  statements::Close(other);
  return 0;
}

class NamesFormDelete : public NamesFormTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(NamesFormDelete, ConfirmsDeletesAndRetries) {
  const DeleteCase& c = GetParam();
  ASSERT_EQ(addContact({"Jones", "Tom", "note", ""}), 0);
  // Started while no file is open, so that it opens the file on its own.
  std::optional<zdbtest::OtherProgram> holder;
  if (c.heldElsewhere) holder.emplace([](zdbtest::OtherProgram& self) { return holdContact(self, "Jones"); });
  OpenFile use(data::zorb);
  ASSERT_TRUE(readContact("Jones"));
  if (holder) {
    // The handshake fixes the order: the contact is read here first, then held over there, and
    // only then does the form try to delete it.
    holder->send('g');
    ASSERT_EQ(holder->receive(), 'h');
  }

  // Calls startForm() directly, because openForm() would wait for a window that a delete does not
  // open.
  startForm(run, call::kDelete, UPDATE_NAMES);
  ASSERT_TRUE(answer(kConfirmDelete, c.confirm));
  EXPECT_EQ(openWindow(kLabel), nullptr);  // a delete shows no window
  if (holder) {
    // Two full rounds: the delete fails, Yes tries again, it fails again because the record is
    // still held, and No ends the form as cancelled.
    ASSERT_TRUE(answer(kDeleteError, QMessageBox::Ok));
    ASSERT_TRUE(answer(kUpdateError, QMessageBox::Yes));  // try again
    ASSERT_TRUE(answer(kDeleteError, QMessageBox::Ok));
    ASSERT_TRUE(answer(kUpdateError, QMessageBox::No));
  }
  ASSERT_TRUE(finished());
  EXPECT_EQ(run.response, c.response);
  EXPECT_EQ(boxes.captions(), c.captions);
  if (holder) {
    // The child takes this byte as its signal to close the file and end. Exit code 0 shows that it
    // went through all its steps, the hold included.
    holder->send('e');
    EXPECT_EQ(holder->exitCode(), 0);
  }
  EXPECT_EQ(recordCount(data::zorb), c.recordsAfter);
  EXPECT_EQ(zdb::checkZdbFile("zorb.dat"), std::vector<std::string>{});
}

// In the third case the five captions are the confirmation and then two rounds of failure and
// try-again question; the record stays, so one is left.
INSTANTIATE_TEST_SUITE_P(
    Cases, NamesFormDelete,
    ::testing::Values(
        DeleteCase{"Confirmed", QMessageBox::Ok, false, call::kCompleted, {kConfirmDelete}, 0},
        DeleteCase{"NotConfirmed", QMessageBox::Cancel, false, call::kCancelled, {kConfirmDelete}, 1},
        DeleteCase{"ConfirmedButFails", QMessageBox::Ok, true, call::kCancelled,
                   {kConfirmDelete, kDeleteError, kUpdateError, kDeleteError, kUpdateError}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the contact's picture ----------------------------------------------------

QPixmap shownPicture(runtime::Window& window, int field) {
  auto* label = qobject_cast<QLabel*>(widgetOf(window, field));
  // A widget that is not a label gives a null pixmap too, so a null result alone does not tell a
  // missing picture from a wrong field.
  return label ? label->pixmap() : QPixmap();
}

int stackIndex(runtime::Window& window, int field) {
  QWidget* widget = widgetOf(window, field);
  // Qt paints siblings in the order of their parent's child list, later ones on top, so a lower
  // index lies further behind. Two indexes compare only when both widgets have the same parent.
  return static_cast<int>(widget->parentWidget()->children().indexOf(widget));
}

TEST_F(NamesFormTest, FramePictureLiesBehindTheControlsInsideIt) {
  runtime::Window* window = openInsert();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->text(0), "Add or Change Record");
  EXPECT_EQ(shownPicture(*window, kFramePicture).size(), QSize(598, 478));
  EXPECT_TRUE(shownPicture(*window, kContactPicture).isNull());  // blank name: nothing, not the design bitmap
  EXPECT_LT(stackIndex(*window, kFramePicture), stackIndex(*window, kContactPicture));
  EXPECT_LT(stackIndex(*window, kContactPicture), stackIndex(*window, kAddPicture));
  EXPECT_LT(stackIndex(*window, kContactPicture), stackIndex(*window, kPictureName));
  EXPECT_EQ(widgetOf(*window, kPictureName)->palette().color(QPalette::Text), QColor(255, 0, 0));
  EXPECT_TRUE(widgetOf(*window, kAddPicture)->font().bold());
  EXPECT_EQ(widgetOf(*window, kComments)->palette().color(QPalette::Text), QColor(0, 0, 128));
  click(*window, kCancel);
  ASSERT_TRUE(finished());
}

TEST_F(NamesFormTest, MissingPictureFileShowsAnEmptyFrameAndNoMessage) {
  ASSERT_EQ(addContact({"Gone", "", "", "/no/such/dir/face.gif"}), 0);
  OpenFile use(data::zorb);
  ASSERT_TRUE(readContact("Gone"));
  runtime::Window* window = openForm(call::kChange);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(shownPicture(*window, kContactPicture).isNull());
  EXPECT_EQ(window->text(kPictureName), "/no/such/dir/face.gif");
  // Cancel brings no question: a picture that cannot be loaded leaves the record, path included,
  // as it was.
  click(*window, kCancel);
  ASSERT_TRUE(finished());
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(run.response, call::kCancelled);
}

class PictureFormats : public NamesFormTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PictureFormats, ContactPictureShowsInTheFrame) {
  const QString name = QStringLiteral("face.") + GetParam();
  // Needs ImageMagick's convert on the search path; execute() returns a negative number when the
  // program cannot be started. It writes a plain red image of 40 by 30 into the working directory.
  ASSERT_EQ(QProcess::execute("convert", {"-size", "40x30", "xc:#ff0000", name}), 0);
  ASSERT_EQ(addContact({"Face", "", "", name.toStdString()}), 0);
  OpenFile use(data::zorb);
  ASSERT_TRUE(readContact("Face"));
  runtime::Window* window = openForm(call::kChange);
  ASSERT_NE(window, nullptr);
  const QImage shown = shownPicture(*window, kContactPicture).toImage();
  EXPECT_EQ(shown.size(), QSize(40, 30));
  // Looks at the middle pixel with some tolerance, because JPEG is lossy and need not give back
  // the exact red.
  const QColor centre = shown.pixelColor(20, 15);
  EXPECT_GT(centre.red(), 200);
  EXPECT_LT(centre.green(), 60);
  click(*window, kCancel);
  ASSERT_TRUE(finished());
  EXPECT_TRUE(boxes.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(MadeByConvert, PictureFormats, ::testing::Values("gif", "bmp", "jpg", "pcx"));

// --- the picture dialog -------------------------------------------------------

QFileDialog* pictureDialog() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QFileDialog*>(widget);
    // A dismissed dialog can still exist as a hidden widget until it is deleted, so only a visible
    // one counts as open.
    if (dialog && dialog->isVisible()) return dialog;
  }
  return nullptr;
}

QFileDialog* pressAdd(runtime::Window& window) {
  click(window, kAddPicture);
  // The result of the wait is not checked here; if no dialog comes, the caller gets null and must
  // assert on it.
  pumpUntil([] { return pictureDialog() != nullptr; });
  return pictureDialog();
}

void touch(const QString& path) {
  QFile file(path);
  // A failed ASSERT leaves only this function, and the calling test goes on.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not a picture");
}

TEST_F(NamesFormTest, CancelledPictureDialogChangesNothing) {
  touch("face.gif");
  ASSERT_EQ(addContact({"Face", "", "", "face.gif"}), 0);
  OpenFile use(data::zorb);
  ASSERT_TRUE(readContact("Face"));
  runtime::Window* window = openForm(call::kChange);
  ASSERT_NE(window, nullptr);

  QFileDialog* dialog = pressAdd(*window);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), "Pick an Image File");
  EXPECT_EQ(dialog->nameFilters(), QStringList({"All Files (*)", "GIF (Compuserve Graphic Format) (*.GIF *.gif)",
                                                "ZSOFT Graphic Format (*.PCX *.pcx)",
                                                "Windows Beta Format (*.BMP *.bmp)", "JPG (*.JPG *.jpg)"}));
  EXPECT_EQ(dialog->selectedNameFilter(), "All Files (*)");
  ASSERT_FALSE(dialog->selectedFiles().isEmpty());
  EXPECT_EQ(QFileInfo(dialog->selectedFiles().front()).fileName(), "face.gif");  // starts on the current picture
  EXPECT_FALSE(window->surface()->parentWidget()->isEnabled());  // the form waits for the dialog
  dialog->reject();
  pump();

  EXPECT_EQ(trimmed(data::ZOR_IMAGE.get()), "face.gif");
  click(*window, kCancel);  // nothing changed: no question
  ASSERT_TRUE(finished());
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(run.response, call::kCancelled);
}

TEST_F(NamesFormTest, PickedPathIsCutToTheFieldAndCountsAsAChange) {
  const QString folder = QDir::currentPath() + "/pics";
  ASSERT_TRUE(QDir().mkdir(folder));
  // Fills the path up to 40 characters. With a folder of 20, the name gets 40 - 20 - 1 = 19:
  // fifteen "p" and ".gif".
  const int nameLength = 40 - static_cast<int>(folder.size()) - 1;
  // At least one "p" must fit before ".gif", so the folder, "/pics" included, may have at most 34
  // characters; a deeper temporary directory stops the test here.
  ASSERT_GT(nameLength, 4);
  const QString path = folder + "/" + QString(nameLength - 4, 'p') + ".gif";
  ASSERT_EQ(path.size(), 40);
  touch(path);
  // Remembered because a file dialog can move the process to another directory, and the data files
  // are opened by names without a path.
  const QString workingDirectory = QDir::currentPath();

  runtime::Window* window = openInsert();
  ASSERT_NE(window, nullptr);
  QFileDialog* dialog = pressAdd(*window);
  ASSERT_NE(dialog, nullptr);
  // This is the object name of the entry inside Qt's own dialog; a native dialog would offer no
  // such child.
  auto* fileName = dialog->findChild<QLineEdit*>("fileNameEdit");
  ASSERT_NE(fileName, nullptr);
  fileName->setText(path);
  QTest::keyClick(fileName, Qt::Key_Return);
  ASSERT_TRUE(pumpUntil([] { return pictureDialog() == nullptr; }));
  pump();

  // The field keeps 31 characters, so of the 40 the last nine are dropped, ".gif" among them. The
  // value fills the field, so there are no blanks to trim.
  EXPECT_EQ(data::ZOR_IMAGE.get(), path.left(31).toStdString());
  EXPECT_EQ(window->text(kPictureName), path.left(31));  // shown at once
  EXPECT_EQ(QDir::currentPath(), workingDirectory);
  click(*window, kCancel);
  // Nothing was typed into the form; the picked path alone makes the record differ and brings the
  // question.
  ASSERT_TRUE(answer(kSaveChanges, QMessageBox::No));
  ASSERT_TRUE(finished());
  EXPECT_EQ(run.response, call::kCancelled);
}

}  // namespace
