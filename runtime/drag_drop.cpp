/*
 * Carries a text and its signature from one control to another through Qt's drag machinery.
 * dragMimeData packs both into one MIME format of the program's own and dragPayload unpacks them,
 * so the order of writing and reading must match. startDrag blocks until the drag ends; meanwhile
 * a DropTarget, an event filter on its widget, checks the signature against its slots and hands an
 * accepted drop to its handler.
 */
#include "runtime/drag_drop.h"

#include <QDataStream>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>
#include <algorithm>

namespace runtime {

namespace {

// No text/plain format: entries and editors must not take the drag as typing.
const QString kMimeType = QStringLiteral("application/x-zorbindex-drag");

QByteArray bytes(const std::string& text) { return QByteArray(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

// The caller owns the result; startDrag passes it to QDrag, which takes it over.
QMimeData* dragMimeData(const DragPayload& payload) {
  QByteArray encoded;
  QDataStream out(&encoded, QIODevice::WriteOnly);
  out << bytes(payload.signature) << bytes(payload.text);
  auto* mime = new QMimeData;
  mime->setData(kMimeType, encoded);
  return mime;
}

std::optional<DragPayload> dragPayload(const QMimeData* mime) {
  if (!mime || !mime->hasFormat(kMimeType)) return std::nullopt;
  QDataStream in(mime->data(kMimeType));
  QByteArray signature, text;
  in >> signature >> text;
  // Truncated data leaves the stream in a failed state and counts as no payload.
  if (in.status() != QDataStream::Ok) return std::nullopt;
  return DragPayload{signature.toStdString(), text.toStdString()};
}

void startDrag(QWidget* source, const DragPayload& payload) {
  auto* drag = new QDrag(source);  // Qt deletes it once the drag is over
  drag->setMimeData(dragMimeData(payload));
  drag->exec(Qt::CopyAction);
}

// The widget becomes the parent, so it deletes the target with itself.
DropTarget::DropTarget(QWidget* widget, DropHandler onDrop) : QObject(widget), onDrop_(std::move(onDrop)) {
  widget->setAcceptDrops(true);
  widget->installEventFilter(this);
}

bool DropTarget::addSignature(const std::string& signature) {
  if (signature.empty()) return false;  // an empty slot, not a signature
  if (accepts(signature)) return true;
  auto empty = std::find(slots_.begin(), slots_.end(), std::string());
  if (empty == slots_.end()) return false;
  *empty = signature;
  return true;
}

bool DropTarget::accepts(const std::string& signature) const {
  return !signature.empty() && std::find(slots_.begin(), slots_.end(), signature) != slots_.end();
}

bool DropTarget::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
  // Drag enter and move events derive from QDropEvent, so one cast serves all three.
  auto* drop = static_cast<QDropEvent*>(event);
  const std::optional<DragPayload> payload = dragPayload(drop->mimeData());
  if (!payload || !accepts(payload->signature)) {
    drop->ignore();
    return true;
  }
  drop->setDropAction(Qt::CopyAction);
  drop->accept();
  if (type == QEvent::Drop && onDrop_) onDrop_(*payload);
  return true;
}

}  // namespace runtime
