// A map and a set in key order that share their unchanged nodes with every
// copy (see persistent_tree.h): copying one is O(1), a change O(log n). They
// read like std::map and std::set (find, count, at, size, empty, iteration in
// key order, ==); values are read-only in place and change through
// insert_or_assign, insert and erase, which leave every copy as it was.
#pragma once

#include "model/persistent_tree.h"

#include <functional>
#include <stdexcept>
#include <utility>

namespace nv {

struct PairKey {
  template <class Pair>
  const typename Pair::first_type& operator()(const Pair& pair) const {
    return pair.first;
  }
};

struct SelfKey {
  template <class Key>
  const Key& operator()(const Key& key) const {
    return key;
  }
};

template <class K, class V>
class PersistentMap : public PersistentTree<std::pair<const K, V>, PairKey, std::less<K>> {
 public:
  using key_type = K;
  using mapped_type = V;

  // The value under the key; throws std::out_of_range when there is none.
  const V& at(const K& key) const {
    auto it = this->find(key);
    if (it == this->end()) throw std::out_of_range("PersistentMap::at: no such key");
    return it->second;
  }
  void insert_or_assign(const K& key, V value) { this->assign({key, std::move(value)}); }
};

template <class K>
class PersistentSet : public PersistentTree<K, SelfKey, std::less<K>> {
 public:
  using key_type = K;

  void insert(K key) { this->assign(std::move(key)); }
};

}  // namespace nv
