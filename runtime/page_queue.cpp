/*
 * Writes each page's bytes to the end of a temporary file and keeps only its name, offset and size
 * in memory, from which the page is read back on request. Each queue is registered under its id
 * from construction to destruction, which lets find lead from a name back to the queue.
 */
#include "runtime/page_queue.h"

#include <QDir>
#include <map>

namespace runtime {

namespace {

// Live queues by id: names carry the id, so a name outlives its queue
// harmlessly (it then names no page).
std::map<int, PageQueue*>& liveQueues() {
  static std::map<int, PageQueue*> queues;
  return queues;
}

// Counts up for each queue made, so a name from a destroyed queue does not match a later one.
int nextQueueId = 1;

std::string pageName(int queueId, int page) {
  return "ZPAGE" + std::to_string(queueId) + "." + std::to_string(page);
}

}  // namespace

PageQueue::PageQueue() : id_(nextQueueId++) { liveQueues()[id_] = this; }

PageQueue::~PageQueue() {
  clear();
  liveQueues().erase(id_);
}

bool PageQueue::append(const PageImage& page) {
  if (!spool_) {
    spool_ = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/zorbindex-pages-XXXXXX"));
    if (!spool_->open()) {
      spool_.reset();
      return false;
    }
  }
  const QByteArray bytes = page.serialized();
  const qint64 offset = spool_->size();
  // Reading a page moves the file position, so each write first seeks to the end. The entry is
  // added only after a complete write, so a failed one leaves the count as it was.
  if (!spool_->seek(offset) || spool_->write(bytes) != bytes.size()) return false;
  entries_.push_back({pageName(id_, count() + 1), offset, bytes.size()});
  return true;
}

PageImage PageQueue::page(int page) const {
  if (page < 1 || page > count() || !spool_) return {};
  const Entry& entry = entries_[page - 1];
  // The file may still hold written bytes in its buffer.
  spool_->flush();
  if (!spool_->seek(entry.offset)) return {};
  return PageImage::fromSerialized(spool_->read(entry.size));
}

void PageQueue::clear() {
  entries_.clear();
  spool_.reset();  // removes the file
}

std::optional<PageQueue::Found> PageQueue::find(std::string_view name) {
  constexpr std::string_view prefix = "ZPAGE";
  if (!name.starts_with(prefix)) return std::nullopt;
  // For "ZPAGE3.2" this is "3.2": queue 3, page 2. std::stoi throws when a part has no number or
  // one too large, and the name then finds nothing.
  const std::string rest(name.substr(prefix.size()));
  const std::size_t dot = rest.find('.');
  if (dot == std::string::npos) return std::nullopt;
  try {
    const int id = std::stoi(rest.substr(0, dot));
    const int page = std::stoi(rest.substr(dot + 1));
    auto it = liveQueues().find(id);
    if (it == liveQueues().end() || page < 1 || page > it->second->count()) return std::nullopt;
    return Found{it->second, page};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace runtime
