// Ids in the order in which each was first added, shared between copies like
// the persistent maps: copying is O(1), adding or erasing an id O(log n).
// Each id is filed under a number that only grows, so later ids sort after
// earlier ones and an erased id leaves no gap to close. It reads like the
// std::vector of int it stands for (iteration, size, empty, [i], == with a
// vector).
#pragma once

#include "model/persistent_map.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <utility>
#include <vector>

namespace nv {

class IdOrder {
  using ById = PersistentMap<int, std::uint64_t>;
  using ByPlace = PersistentMap<std::uint64_t, int>;

 public:
  using value_type = int;
  using size_type = size_t;

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = int;
    using difference_type = std::ptrdiff_t;
    using pointer = const int*;
    using reference = const int&;

    const_iterator() = default;
    reference operator*() const { return at_->second; }
    pointer operator->() const { return &at_->second; }
    const_iterator& operator++() {
      ++at_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator was = *this;
      ++at_;
      return was;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
      return a.at_ == b.at_;
    }
    friend bool operator!=(const const_iterator& a, const const_iterator& b) {
      return a.at_ != b.at_;
    }

   private:
    friend class IdOrder;
    explicit const_iterator(ByPlace::const_iterator at) : at_(at) {}
    ByPlace::const_iterator at_;
  };
  using iterator = const_iterator;

  const_iterator begin() const { return const_iterator(byPlace_.begin()); }
  const_iterator end() const { return const_iterator(byPlace_.end()); }
  size_t size() const { return byPlace_.size(); }
  bool empty() const { return byPlace_.empty(); }
  // The id at `index` in the order; index < size().
  int operator[](size_t index) const { return byPlace_.nth(index).second; }
  bool contains(int id) const { return byId_.count(id) > 0; }

  // Appends the id unless it is in the order already (it keeps its place).
  // Either both maps change or, when memory runs out, neither.
  void add(int id) {
    if (contains(id)) return;
    ById byId = byId_;
    ByPlace byPlace = byPlace_;
    byId.insert_or_assign(id, next_);
    byPlace.insert_or_assign(next_, id);
    commit(std::move(byId), std::move(byPlace));
    ++next_;
  }
  // Removes the id; an id not in the order changes nothing. Either both maps
  // change or, when memory runs out, neither.
  void erase(int id) {
    auto it = byId_.find(id);
    if (it == byId_.end()) return;
    ById byId = byId_;
    ByPlace byPlace = byPlace_;
    byPlace.erase(it->second);
    byId.erase(id);
    commit(std::move(byId), std::move(byPlace));
  }

  friend bool operator==(const IdOrder& a, const IdOrder& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
  }
  friend bool operator!=(const IdOrder& a, const IdOrder& b) { return !(a == b); }
  friend bool operator==(const IdOrder& a, const std::vector<int>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
  }
  friend bool operator!=(const IdOrder& a, const std::vector<int>& b) { return !(a == b); }

 private:
  // Changed copies share all but their changed paths with the maps, and
  // replacing the maps by them cannot fail.
  void commit(ById&& byId, ByPlace&& byPlace) noexcept {
    static_assert(std::is_nothrow_move_assignable_v<ById> &&
                  std::is_nothrow_move_assignable_v<ByPlace>);
    byId_ = std::move(byId);
    byPlace_ = std::move(byPlace);
  }

  ById byId_;
  ByPlace byPlace_;
  std::uint64_t next_ = 0;
};

}  // namespace nv
