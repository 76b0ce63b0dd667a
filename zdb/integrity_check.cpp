// The structural check of a ZDB file as it stands on disk (integrity_check.h).

#include "zdb/integrity_check.h"

#include <optional>
#include <set>

#include "zdb/error_codes.h"
#include "zdb/file_state.h"
#include "zdb/frame_io.h"
#include "zdb/internal_error.h"
#include "zdb/page_codec.h"
#include "zdb/page_placement.h"

namespace zdb {

namespace {

std::string pageName(std::int32_t number) { return "page " + std::to_string(number); }

// Strict order: two equal neighbours in a page are not less, so they are reported as out of order.
bool keyLess(ByteView a, ByteView b) { return compareKeys(b, a) > 0; }

// Walks the tree from the root and marks the pages it reaches, then sweeps the regions for placed
// pages left unmarked. Faults are collected as text rather than thrown, so one bad page does not
// hide the others.
class StructureCheck {
 public:
  explicit StructureCheck(ZdbFile& file) : file_(file), h_(file.header) {}

  std::vector<std::string> run() {
    // Frames are read from disk, so changes still in memory would not be seen; the check notes
    // them and goes on.
    if (file_.changedPageCount() != 0 || file_.dirty) note("the file has unflushed changes");
    // Later steps use the region bounds to classify pages and to loop over them, so unsound bounds
    // end the check here.
    if (!checkHeader()) return findings_;
    if (h_.rootPage == -1) {
      if (fileEnd(h_) != kHeaderLength) note("the tree has no root but regions hold pages");
      return findings_;
    }
    std::optional<DecodedPage> root = load(h_.rootPage);
    if (root) {
      if (!root->records.empty() && root->records.front().totalLength() != 0) note("the tree does not start with the empty record");
      // Nothing bounds the root: no key is below the empty lower key, and there is no upper one.
      walk(h_.rootPage, *root, {}, std::nullopt);
    }
    checkEveryPlacedPageReached();
    return findings_;
  }

 private:
  void note(std::string text) { findings_.push_back(std::move(text)); }

  bool checkHeader() {
    if (h_.frameSize != kHeaderLength) note("header size is not 512");
    if (h_.regionStart[0] != 0 || h_.regionEnd[0] != 0) note("region entry 0 is not zero");
    if (h_.regionStart[1] != 0) note("region 1 does not start at page 0");
    // Turned off by bad bounds, an overlap or regions past the end of the file; the other header
    // findings do not stop the check.
    bool sound = true;
    for (int k = 1; k <= kSizeClasses; ++k) {
      const auto s = h_.regionStart[k], e = h_.regionEnd[k];
      // Pages in region k start k numbers apart, so its length must be a multiple of k: region 3
      // may span 10..16 (two pages) but not 10..17.
      if (s < 0 || e < s || (e - s) % k != 0) {
        note("region " + std::to_string(k) + " has bounds " + std::to_string(s) + ".." + std::to_string(e));
        sound = false;
      }
      // A gap between two regions is accepted; only an overlap is a finding.
      if (k > 1 && h_.regionEnd[k - 1] > s) {
        note("region " + std::to_string(k - 1) + " overlaps region " + std::to_string(k));
        sound = false;
      }
    }
    if (h_.hasPendingArea() && file_.relocations.empty()) note("the header names a pending area");
    const std::int64_t length = file_.dos.length();
    // The end is computed from the bounds, so it is compared only when they are sound; a negative
    // length skips the comparison.
    if (sound && length >= 0 && fileEnd(h_) > static_cast<std::uint64_t>(length)) {
      note("the regions run past the end of the file");
      sound = false;
    }
    return sound;
  }

  // Turns each InternalError or read failure into a finding and an empty result. A number outside
  // the regions is refused before anything is read.
  std::optional<DecodedPage> load(std::int32_t number) {
    try {
      if (classOfPage(h_, number) == 0) {
        note(pageName(number) + " is not in any region");
        return std::nullopt;
      }
      Bytes frame = readFrameFromDisk(file_, number);
      DecodedPage page = decodePage(frame);
      // A wrong home offset is only noted; the page is still returned, so the tree below it gets
      // checked too.
      if (page.header.homeOffset != homeOffsetOf(number)) note(pageName(number) + " carries another home offset");
      return page;
    } catch (const InternalError& e) {
      note(pageName(number) + " does not decode (" + e.what() + ")");
    } catch (const DiskReadFailure&) {
      note(pageName(number) + " cannot be read");
    }
    return std::nullopt;
  }

  // lower: the separator that led here (records at or above it);
  // upper: the next separator (records below it).
  void walk(std::int32_t number, const DecodedPage& page, const Bytes& lower, const std::optional<Bytes>& upper) {
    // The insertion both marks the page and detects a second visit; returning here keeps a cycle
    // of pages from being followed forever.
    if (!reached_.insert(number).second) {
      note(pageName(number) + " is reachable twice");
      return;
    }
    const auto& records = page.records;
    if (records.empty() && number != h_.rootPage) note(pageName(number) + " is empty");
    for (std::size_t i = 0; i < records.size(); ++i) {
      const ByteView key = records[i].key();
      if (i > 0 && !keyLess(records[i - 1].key(), key)) note(pageName(number) + " has records out of order at " + std::to_string(i));
      if (keyLess(key, lower)) note(pageName(number) + " has a record below its separator");
      if (upper && !keyLess(key, *upper)) note(pageName(number) + " has a record at or above the next separator");
      // Above level 0 a record is only a separator, so its key must fill it whole.
      if (page.header.level > 0 && records[i].keyLength != records[i].totalLength()) note(pageName(number) + " has a separator with data");
    }
    if (page.header.level == 0) return;
    for (std::size_t i = 0; i < records.size(); ++i) {
      const std::int32_t childNumber = page.children[i];
      // Tested before loading, so a page named twice is not read and checked again.
      if (reached_.count(childNumber)) {
        note(pageName(childNumber) + " is reachable twice");
        continue;
      }
      std::optional<DecodedPage> child = load(childNumber);
      if (!child) {
        unreadable_.insert(childNumber);  // told once, as unreadable rather than unreachable
        continue;
      }
      // The level must fall by exactly one per step, which also bounds the recursion. The skipped
      // child is not marked as reached, so the final sweep reports it as well unless another
      // parent leads to it.
      if (child->header.level + 1 != page.header.level) {
        note(pageName(childNumber) + " stands at level " + std::to_string(child->header.level) + " under level " +
             std::to_string(page.header.level));
        continue;
      }
      if (!child->records.empty() && keyLess(child->records.front().key(), records[i].key())) {
        note("the separator of " + pageName(childNumber) + " is above its first record");
      }
      const ByteView separator = records[i].bytes;
      const Bytes childLower(separator.begin(), separator.end());
      // The last child inherits the parent's upper bound. With separators A, G, P under upper
      // bound T, the children cover A..G, G..P and P..T, each without its upper end.
      std::optional<Bytes> childUpper = upper;
      if (i + 1 < records.size()) childUpper.emplace(records[i + 1].bytes.begin(), records[i + 1].bytes.end());
      walk(childNumber, *child, childLower, childUpper);
    }
  }

  void checkEveryPlacedPageReached() {
    for (int k = 1; k <= kSizeClasses; ++k) {
      for (std::int32_t p = h_.regionStart[k]; p < h_.regionEnd[k]; p += k) {
        if (reached_.count(p) || unreadable_.count(p)) continue;
        note(pageName(p) + " is placed but not reachable from the root");
        // Loaded only for its findings: a page outside the tree may also fail to decode, and the
        // result is dropped.
        load(p);
      }
    }
  }

  ZdbFile& file_;
  const ZdbHeader& h_;
  std::set<std::int32_t> reached_;
  std::set<std::int32_t> unreadable_;  // named by a parent, failed to load
  std::vector<std::string> findings_;
};

}  // namespace

std::vector<std::string> checkFileStructure(ZdbFile& file) {
  // Catches what load does not, such as a fault raised while comparing keys; the list returned
  // then holds this one line.
  try {
    return StructureCheck(file).run();
  } catch (const InternalError& e) {
    return {std::string("the check stopped: ") + e.what()};
  } catch (const DiskReadFailure&) {
    return {"the check stopped: disk read failure"};
  }
}

std::vector<std::string> checkFileStructure(const std::string& path) {
  int error = kOk;
  OpenMode mode{FileAccess::read, FileSharing::denyNone, false};
  try {
    auto file = openZdbFile(path, mode, error);
    if (!file) return {"the file does not open: error " + std::to_string(error)};
    auto findings = checkFileStructure(*file);
    closeZdbFile(std::move(file));
    return findings;
  } catch (const InternalError& e) {
    return {std::string("the file does not open: ") + e.what()};
  } catch (const DiskReadFailure&) {
    return {"the file does not open: disk read failure"};
  }
}

}  // namespace zdb
