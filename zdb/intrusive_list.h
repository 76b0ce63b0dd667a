// A doubly linked list whose links live in its elements (which derive from
// ListLink): adding, removing and moving an element allocates nothing and
// needs no search. An element stands in at most one list at a time; the
// list never owns its elements.
#pragma once

#include <cstddef>
#include <iterator>

namespace zdb {

struct ListLink {
  ListLink* prev = nullptr;
  ListLink* next = nullptr;
};

template <typename Element>
class IntrusiveList {
 public:
  class iterator {
   public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = Element*;
    using difference_type = std::ptrdiff_t;
    using pointer = Element* const*;
    using reference = Element*;

    iterator() = default;
    explicit iterator(const ListLink* at) : at_(at) {}
    Element* operator*() const { return elementOf(at_); }
    iterator& operator++() {
      at_ = at_->next;
      return *this;
    }
    iterator operator++(int) {
      iterator before = *this;
      at_ = at_->next;
      return before;
    }
    iterator& operator--() {
      at_ = at_->prev;
      return *this;
    }
    iterator operator--(int) {
      iterator before = *this;
      at_ = at_->prev;
      return before;
    }
    bool operator==(const iterator&) const = default;

   private:
    const ListLink* at_ = nullptr;
  };
  using reverse_iterator = std::reverse_iterator<iterator>;

  IntrusiveList() = default;
  IntrusiveList(const IntrusiveList&) = delete;
  IntrusiveList& operator=(const IntrusiveList&) = delete;

  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  Element* front() const { return elementOf(anchor_.next); }
  Element* back() const { return elementOf(anchor_.prev); }
  iterator begin() const { return iterator(anchor_.next); }
  iterator end() const { return iterator(&anchor_); }
  reverse_iterator rbegin() const { return reverse_iterator(end()); }
  reverse_iterator rend() const { return reverse_iterator(begin()); }

  void pushBack(Element& element) {
    ListLink& link = element;
    link.prev = anchor_.prev;
    link.next = &anchor_;
    anchor_.prev->next = &link;
    anchor_.prev = &link;
    ++size_;
  }
  // The element must stand in this list.
  void remove(Element& element) {
    ListLink& link = element;
    link.prev->next = link.next;
    link.next->prev = link.prev;
    link.prev = link.next = nullptr;
    --size_;
  }
  void moveToBack(Element& element) {
    remove(element);
    pushBack(element);
  }
  // Forgets every element, leaving their links as they were.
  void clear() {
    anchor_.prev = anchor_.next = &anchor_;
    size_ = 0;
  }

 private:
  static Element* elementOf(const ListLink* link) {
    return static_cast<Element*>(const_cast<ListLink*>(link));
  }

  // The links of the list itself: its first and last element, or itself
  // when empty, so that no change needs a test for either end.
  ListLink anchor_{&anchor_, &anchor_};
  std::size_t size_ = 0;
};

}  // namespace zdb
