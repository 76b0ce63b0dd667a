// The names form: the form engine with the zorb file's settings, plus the
// two things only this form has: the contact's picture shown inside the
// frame picture, and the ADD button that picks a picture file.
#include "forms/update_names.h"

#include "data/zorb.h"
#include "forms/form_engine.h"
#include "forms/update_names_window.h"
#include "runtime/control.h"
#include "runtime/events.h"
#include "runtime/file_dialog.h"
#include "runtime/stored_text.h"

namespace {

using namespace forms::update_names;

QString pictureName() { return runtime::fromAnsi(runtime::trimmedText(data::ZOR_IMAGE.get())); }

runtime::OpenFileRequest pictureDialogRequest() {
  runtime::OpenFileRequest request;
  request.fileName = pictureName();  // the dialog starts on the current picture
  request.title = QStringLiteral("Pick an Image File");
  request.filters = {
      {QStringLiteral("All Files"), QStringLiteral("*.*")},
      {QStringLiteral("GIF (Compuserve Graphic Format)"), QStringLiteral("*.GIF")},
      {QStringLiteral("ZSOFT Graphic Format"), QStringLiteral("*.PCX")},
      {QStringLiteral("Windows Beta Format"), QStringLiteral("*.BMP")},
      {QStringLiteral("JPG"), QStringLiteral("*.JPG")},
  };
  request.selectedFilter = 0;
  return request;
}

class UpdateNamesForm : public forms::FormHooks {
 public:
  runtime::WindowDefinition windowDefinition() const override { return forms::update_names::windowDefinition(); }
  int firstField() const override { return kLastName; }
  int okButton() const override { return kOk; }
  int cancelButton() const override { return kCancel; }

  // The frame shows the contact's own picture from the moment it opens; a
  // blank name shows nothing.
  void opened(runtime::Window& window, std::int32_t) override { window.setText(kContactPicture, pictureName()); }

  QCoro::Task<void> controlEvent(runtime::Window& window) override {
    if (window.eventCode() == runtime::event::kAccepted && window.field() == kAddPicture) {
      co_await pickPicture(window);
    }
  }

 private:
  // The new name shows in its entry at once; the frame shows the new picture
  // the next time the form opens.
  static QCoro::Task<void> pickPicture(runtime::Window& window) {
    auto asked = runtime::askOpenFile(pictureDialogRequest());
    const std::optional<QString> chosen = co_await std::move(asked);
    if (!chosen) co_return;
    data::ZOR_IMAGE.set(runtime::toAnsi(chosen->trimmed()));  // cut to the field's 31 characters
    forms::refreshWindow(window);
  }
};

}  // namespace

QCoro::Task<void> UPDATE_NAMES() {
  UpdateNamesForm form;
  co_await forms::runUpdateForm(forms::kUpdateNamesSettings, form);
}
