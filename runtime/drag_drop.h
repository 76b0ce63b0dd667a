// Drag and drop between controls. A drag carries a text and a signature; a
// control takes a drop only of a signature it registered, each in the first
// empty one of its 16 slots. A drop of any other signature, or a drag that no
// control of ours made, is refused where it is let go, so the control's own
// handling (an entry inserting dropped text) never sees it either.
//
// Drags run Qt's drag loop, the one nested loop the program allows: they are
// started from a widget's mouse handler only, never from a procedure.
#pragma once

#include <QObject>
#include <array>
#include <functional>
#include <optional>
#include <string>

class QMimeData;
class QWidget;

namespace runtime {

constexpr int kDropSignatureSlots = 16;

struct DragPayload {
  std::string signature;
  std::string text;
  bool operator==(const DragPayload&) const = default;
};

QMimeData* dragMimeData(const DragPayload& payload);
std::optional<DragPayload> dragPayload(const QMimeData* mime);

// Runs the drag from `source` until it is dropped or given up.
void startDrag(QWidget* source, const DragPayload& payload);

// Watches one control's widget for drags; a drop of a registered signature
// goes to `onDrop`.
class DropTarget : public QObject {
 public:
  using DropHandler = std::function<void(const DragPayload&)>;
  DropTarget(QWidget* widget, DropHandler onDrop);

  // False when every slot is taken (or the signature is empty); a signature
  // already there is kept once.
  bool addSignature(const std::string& signature);
  bool accepts(const std::string& signature) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::array<std::string, kDropSignatureSlots> slots_;
  DropHandler onDrop_;
};

}  // namespace runtime
