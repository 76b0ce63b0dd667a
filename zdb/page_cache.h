// The page cache of one ZDB file: pages (ZdbPage, their records decoded or
// still as their frame stored them) found by number through a hash table, a
// clean list in least-recently-used order that eviction takes from, and a
// changed list, also in least-recently-used order, whose pages are never
// evicted: between operations the file moves the least recently used of them
// to its spill store when they hold more than its budget (file_pages.cpp).
// Every page that became changed since the last flush has a ticket, its
// place in the order of changes, which the flush follows whether the page is
// in memory or spilled. The file owns its cache and loads pages into it
// (zdb_file.h, file_pages.cpp); the cache itself never reads the file.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "zdb/change_order.h"
#include "zdb/intrusive_list.h"
#include "zdb/page_records.h"
#include "zdb/stored_records.h"

namespace zdb {

struct ZdbFile;
struct ZdbPage;

// A place in the tree remembered between calls: the page where the last
// record was found. The page detaches its cursors when it is split, loses
// records or leaves the cache; a detached cursor has no page.
class PageCursor {
 public:
  PageCursor() = default;
  PageCursor(const PageCursor&) = delete;
  PageCursor& operator=(const PageCursor&) = delete;
  ~PageCursor() { detach(); }

  ZdbPage* page() const { return page_; }
  void attach(ZdbPage* page);
  void detach();

  // The leaf last read for this place without entering the cache (btree.h),
  // if the place has not been attached since: asked for again, it is cached.
  std::optional<std::int32_t> passedLeaf;
  // Where in its decoded page a walk found its record last: the next step
  // takes the record after it without a search once its key is checked
  // (so an index gone stale costs only that search). Inserts and changes
  // through the place search their leaf outward from it. None once the
  // place is attached to another page.
  static constexpr std::size_t kNoIndex = SIZE_MAX;
  std::size_t foundIndex = kNoIndex;

 private:
  friend void detachCursors(ZdbPage& page);
  ZdbPage* page_ = nullptr;
};

// A page's links put it in the clean or the changed list of its cache, or,
// once the eviction rule let it go decoded, in a list of retired pages.
struct ZdbPage : ListLink {
  std::int32_t number = 0;  // negative: temporary, not yet placed
  ZdbFile* file = nullptr;
  std::uint8_t level = 0;   // 0 leaf, > 0 index
  std::vector<std::int32_t> children;   // index pages: one per record
  std::uint32_t sizeEstimate = 13;
  bool changed = false;
  // Read back from the spill store since it last left: a page in use again,
  // which the next spill passes over once.
  bool readBack = false;
  std::optional<Bytes> frame;           // encoded during a flush, or read to move
  // The frame last written home from the records' encoding, whose first
  // records().unchangedSinceEncoded() records are still the page's: the next
  // encoding takes their bytes from it.
  std::optional<Bytes> lastEncoded;
  std::uint32_t touchTime = 0, loadTime = 0, touchCount = 0;
  // While changed: the page's place in the order of changes, when it was
  // last used, and the bytes it was last counted with.
  std::uint32_t ticket = 0, changedTouch = 0;
  std::size_t charge = 0;
  std::vector<PageCursor*> cursors;

  bool isLeaf() const { return level == 0; }
  // The estimate the page's records give (their lengths are kept as they change).
  void recomputeEstimate();

  // The records in key order. A page read from disk keeps its records as
  // the frame stored them until they are asked for; they are decoded then.
  PageRecords& records() {
    if (stored_.held()) decodeStored();
    return records_;
  }
  const PageRecords& records() const {
    if (stored_.held()) decodeStored();
    return records_;
  }
  // A page answers its first two searches from its stored records, and
  // every search for the record after the one found last (the next step of
  // a walk reads on); any other use decodes it: a page used more than that
  // is worth decoding once.
  static constexpr std::size_t kStoredSearches = 2;
  bool searchesStored(ByteView key, KeyBound bound) const {
    return stored_.held() &&
           (stored_.searches() < kStoredSearches || (bound == KeyBound::kAbove && stored_.foundLast(key)));
  }
  bool holdsStored() const { return stored_.held(); }
  // The page's frame rebuilt from its stored records (held ones only).
  Bytes storedFrame() const { return stored_.frame(level, static_cast<std::uint16_t>(sizeEstimate)); }
  // The number of records and the key of the first, read without decoding
  // a stored page.
  std::size_t recordCount() const { return stored_.held() ? stored_.recordCount() : records_.size(); }
  Bytes firstKey() const;
  bool storedFoundLast(ByteView key) const { return stored_.foundLast(key); }
  StoredRecords::Search findStored(ByteView key, KeyBound bound) const { return stored_.find(key, bound); }
  // Keeps the stored records of a frame whose header was checked.
  void holdStored(ByteView frame, const ZdbPageHeader& header) {
    records_.clearKeepingStorage();
    stored_.hold(frame, header);
  }
  // Decodes the records if needed and lets the stored ones go with their
  // buffer: a page about to change keeps only its records.
  void dropStored() {
    records();
    stored_.releaseStorage();
  }
  // The frame of the records, encoded from the first that changed since the
  // frame kept as lastEncoded, which it replaces once written home.
  Bytes encodeFrame();
  // Whether lastEncoded is what the records encode to now: it holds them all,
  // and no other (a page that split kept its first records).
  bool encodedAsTheyStand() const;
  // Empties the page for another load, keeping its buffers.
  void clearForReuse();
  // The memory the page holds, its object included.
  std::size_t heldBytes() const;
  // The records' buffer as it stands, not decoded (to judge its reuse).
  const PageRecords& heldRecords() const { return records_; }

 private:
  void decodeStored() const { stored_.decodeInto(records_); }

  // Decoding on first use changes how the records are held, not what they are.
  mutable PageRecords records_;
  mutable StoredRecords stored_;
};

void detachCursors(ZdbPage& page);

using PageList = IntrusiveList<ZdbPage>;

class PageCache {
  using PageMap = std::unordered_map<std::int32_t, std::unique_ptr<ZdbPage>>;

 public:
  // A clean page the eviction rule dropped, still holding its storage (the
  // page object, its record buffers, its hash node) for a load that follows.
  struct Spare {
    PageMap::node_type entry;
  };

  ZdbPage* find(std::int32_t number) const;
  std::size_t cleanCount() const { return clean_.size(); }
  std::size_t changedCount() const { return changed_.size(); }
  // What the changed pages hold, as last counted (recountTouched).
  std::size_t changedBytes() const { return changedBytes_; }
  std::size_t size() const { return cleanCount() + changedCount(); }
  const PageList& changedPages() const { return changed_; }
  const PageList& cleanPages() const { return clean_; }
  std::uint32_t touchCounter() const { return counter_; }

  // The file's pages (file_pages.cpp) keep the cache through these.
  ZdbPage* adopt(std::unique_ptr<ZdbPage> page);
  ZdbPage* adopt(Spare spare);
  // Takes the page out of the cache with its hash node.
  Spare release(ZdbPage& page);
  void touch(ZdbPage& page);
  // A spare kept by the eviction rule or keepSpare, if there is one.
  std::optional<Spare> takeSpare();
  // Keeps the page object and its nodes of a changed page that left for the
  // spill store, for the loads and read-backs that follow: pages leave a
  // batch at a time, and about as many come in before the next batch. Its
  // frames and record bytes go: a buffer sized for another page would count
  // against the changed pages' budget beyond what the next page needs.
  void keepSpare(Spare spare);
  // Page `number` as the eviction rule let it go, still decoded, if it is
  // kept; adopt() caches it again.
  std::optional<Spare> takeRetired(std::int32_t number);
  // Lets the kept copy of page `number` go (it is about to be read as stored).
  void forgetRetired(std::int32_t number);
  // From the clean list to the changed list with the next ticket, and back
  // (touched then, its ticket void).
  void moveToChanged(ZdbPage& page);
  void moveToClean(ZdbPage& page);
  // A page read back from the spill store rejoins the changed pages under
  // the ticket it had.
  void rejoinChanged(ZdbPage& page, std::uint32_t ticket);
  // Counts again what the changed pages used since the last count hold.
  void recountTouched();
  // The changed pages to leave memory, holding at least `bytes` together:
  // the least recently used, but a page read back from the spill store goes
  // to the end of the line once.
  std::vector<ZdbPage*> pagesToLeave(std::size_t bytes);

  // The order of changes: ticket -> page number, kNoPage once the page left
  // the changed pages (written, dropped). It starts over when no page is
  // changed any more (startOrderAgain).
  static constexpr std::int32_t kNoPage = INT32_MIN;
  const ChangeOrder& order() const { return order_; }
  std::size_t ticketCount() const { return order_.size(); }
  std::int32_t numberOfTicket(std::size_t ticket) const { return order_[ticket]; }
  void renumberTicket(std::uint32_t ticket, std::int32_t number) { order_[ticket] = number; }
  void voidTicket(std::uint32_t ticket) { order_[ticket] = kNoPage; }
  void startOrderAgain() { order_.clear(); }
  // Files the page under a new number.
  void rekey(ZdbPage& page, std::int32_t number);
  // Drops every page.
  void clear();
  // The eviction rule, run before every load. The storage of the pages it
  // drops is kept for the loads that follow (a few, each no larger than an
  // ordinary page needs), so that a steady scan allocates nothing per load.
  void evictIdle();

 private:
  // Eviction may drop several pages at once, which the next loads then
  // replace: a few are kept for them, so that loads allocate nothing.
  static constexpr std::size_t kSparePages = 16;
  // About as many pages as one batch of changed pages leaving holds.
  static constexpr std::size_t kSparesAfterSpill = 256;
  std::vector<Spare> spares_;

  // Decoded pages the eviction rule let go, the one let go first leaving
  // first once they hold more than their budget. A kept page is clean, as on
  // disk, and never cached at once: loading it takes it back, and whatever
  // empties the cache or gives its number to another page lets it go.
  class RetiredPages {
   public:
    explicit RetiredPages(std::size_t budget) : budget_(budget) {}
    // Keeps the page; those it lets go for it join `letGo` (their storage, for reuse).
    void keep(Spare page, std::vector<Spare>& letGo);
    std::optional<Spare> take(std::int32_t number);
    void forget(std::int32_t number);
    void clear();

   private:
    using Map = std::unordered_map<std::int32_t, Spare>;
    // Takes the page out, keeping its map entry for the next.
    Spare drop(ZdbPage& page);
    std::size_t budget_;
    PageList pages_;  // head: let go first
    Map byNumber_;
    std::size_t bytes_ = 0;
    // Pages come and go with every load: their entries are reused, not freed.
    std::vector<Map::node_type> freeEntries_;
  };
  // Every descent passes through index pages, and far more of them are in
  // use than the rule keeps: loading one again would decode it again.
  RetiredPages retiredIndexPages_{1u << 20};
  // A stream of changes flushes leaves it comes back to a flush or two later
  // (a key's leaves take a record each from batch after batch): the rule
  // lets them go between, and loading one again would decode it again, and
  // encode it afresh (a kept page keeps the frame it was written from).
  // Apart from the index pages, so that leaves never push those out.
  RetiredPages retiredLeaves_{2u << 20};
  std::vector<Spare> letGo_;  // pages eviction dropped, to keep as spares or free

  // A transaction keeps thousands of changed pages cached: finding one must
  // not walk a chain.
  PageMap pages_;
  PageList clean_;    // head: least recently used
  PageList changed_;  // head: least recently used
  std::uint32_t counter_ = 0;
  std::uint32_t changedCounter_ = 0, counted_ = 0;
  std::size_t changedBytes_ = 0;
  ChangeOrder order_;
};

}  // namespace zdb
