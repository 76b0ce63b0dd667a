// The intrusive list the page cache keeps its pages in: a seeded run of
// adds, removals and moves to the back, the order walked from either end
// compared with std::list doing the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <random>
#include <vector>

#include "zdb/intrusive_list.h"

namespace zdb::testing {
namespace {

// The links sit in the item itself, so an item must not move while it is listed. The listed flag
// tells the test whether a step may push the item or may remove it.
struct Item : ListLink {
  int id = 0;
  bool listed = false;
};

std::vector<int> idsOf(const IntrusiveList<Item>& list) {
  std::vector<int> ids;
  for (const Item* item : list) ids.push_back(item->id);
  return ids;
}

std::vector<int> idsBackwardOf(const IntrusiveList<Item>& list) {
  std::vector<int> ids;
  for (auto it = list.rbegin(); it != list.rend(); ++it) ids.push_back((*it)->id);
  // Turned round so that a walk from the back can be compared with the same expected order as the
  // forward walk.
  std::reverse(ids.begin(), ids.end());
  return ids;
}

TEST(IntrusiveListTest, KeepsTheOrderAPlainListKeeps) {
  std::mt19937 random(21);
  std::vector<Item> items(40);
  for (int i = 0; i < 40; ++i) items[i].id = i;
  IntrusiveList<Item> list;
  std::list<int> reference;
  for (int step = 0; step < 20000; ++step) {
    Item& item = items[random() % items.size()];
    // For a listed item 0 to 2 remove it and 3 to 7 move it to the back, so removal comes up three
    // times in eight.
    const unsigned action = random() % 8;
    if (step % 1000 == 999) {
      list.clear();
      reference.clear();
      for (Item& each : items) each.listed = false;
    } else if (!item.listed) {
      list.pushBack(item);
      reference.push_back(item.id);
      item.listed = true;
    } else if (action < 3) {
      list.remove(item);
      // std::list removes by value; the listed flag lets an id in once, so one element goes.
      reference.remove(item.id);
      item.listed = false;
    } else {
      list.moveToBack(item);
      reference.remove(item.id);
      reference.push_back(item.id);
    }
    ASSERT_EQ(list.size(), reference.size()) << step;
    ASSERT_EQ(list.empty(), reference.empty()) << step;
    if (!reference.empty()) {
      ASSERT_EQ(list.front()->id, reference.front()) << step;
      ASSERT_EQ(list.back()->id, reference.back()) << step;
    }
    // A full walk is made on every 97th step, and also when fewer than three items are left, where
    // the first and last links meet.
    if (step % 97 == 0 || list.size() < 3) {
      const std::vector<int> expected(reference.begin(), reference.end());
      ASSERT_EQ(idsOf(list), expected) << step;
      ASSERT_EQ(idsBackwardOf(list), expected) << step;
    }
  }
}

}  // namespace
}  // namespace zdb::testing
