// An immutable balanced search tree (AVL) whose changes copy only the path
// from the root to the changed node and share every other node with the tree
// they came from. Copying a tree copies one pointer, so every cached state of
// a long history can hold its own version of a map at a cost of O(log n)
// nodes per change instead of a copy of the whole map.
//
// Values are kept in key order; each node knows the size of its subtree, so
// size() and the i-th value are O(1) and O(log n). Nodes are never changed
// once built, so versions may be read side by side; an iterator or reference
// stays valid while its version of the tree lives in the tree it came from
// (moved or not) or in a copy.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>

namespace nv {

// KeyOf(value) gives the key a value is ordered by; Less orders keys.
template <class Value, class KeyOf, class Less>
class PersistentTree {
  struct Node;
  using Link = std::shared_ptr<const Node>;

  struct Node {
    Node(Value v, Link l, Link r)
        : value(std::move(v)), left(std::move(l)), right(std::move(r)),
          size(1 + sizeOf(left) + sizeOf(right)),
          height(1 + std::max(heightOf(left), heightOf(right))) {}
    Value value;
    Link left, right;
    size_t size;
    int height;
  };

 public:
  using value_type = Value;
  using size_type = size_t;

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Value;
    using difference_type = std::ptrdiff_t;
    using pointer = const Value*;
    using reference = const Value&;

    const_iterator() = default;
    reference operator*() const { return node_->value; }
    pointer operator->() const { return &node_->value; }
    // The next node is found from the root: no stack to carry, so an
    // iterator is two pointers and finding one allocates nothing.
    const_iterator& operator++() {
      node_ = successor(root_, KeyOf()(node_->value));
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator was = *this;
      ++*this;
      return was;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
      return a.node_ == b.node_;
    }
    friend bool operator!=(const const_iterator& a, const const_iterator& b) {
      return a.node_ != b.node_;
    }

   private:
    friend class PersistentTree;
    const_iterator(const Node* root, const Node* node) : root_(root), node_(node) {}
    const Node* root_ = nullptr;
    const Node* node_ = nullptr;
  };
  using iterator = const_iterator;

  size_t size() const { return sizeOf(root_); }
  bool empty() const { return !root_; }

  const_iterator begin() const {
    const Node* node = root_.get();
    while (node && node->left) node = node->left.get();
    return {root_.get(), node};
  }
  const_iterator end() const { return {root_.get(), nullptr}; }

  template <class Key>
  const_iterator find(const Key& key) const {
    const Node* node = root_.get();
    while (node) {
      if (Less()(key, KeyOf()(node->value))) {
        node = node->left.get();
      } else if (Less()(KeyOf()(node->value), key)) {
        node = node->right.get();
      } else {
        break;
      }
    }
    return {root_.get(), node};
  }
  template <class Key>
  size_t count(const Key& key) const {
    return find(key) != end() ? 1 : 0;
  }

  // The value at `index` in key order; index < size().
  const Value& nth(size_t index) const {
    const Node* node = root_.get();
    for (;;) {
      const size_t left = sizeOf(node->left);
      if (index == left) return node->value;
      if (index < left) {
        node = node->left.get();
      } else {
        index -= left + 1;
        node = node->right.get();
      }
    }
  }

  // Stores the value, replacing one with an equal key.
  void assign(Value value) { root_ = assignAt(root_, std::move(value)); }

  // Removes the value with the key; true when there was one. A missing key
  // copies nothing.
  template <class Key>
  bool erase(const Key& key) {
    if (find(key) == end()) return false;
    root_ = eraseAt(root_, key);
    return true;
  }

  // True when both are versions of one unchanged tree (equal without a look
  // at the values).
  bool sharesRootWith(const PersistentTree& other) const { return root_ == other.root_; }

  friend bool operator==(const PersistentTree& a, const PersistentTree& b) {
    return a.sharesRootWith(b) ||
           (a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin()));
  }
  friend bool operator!=(const PersistentTree& a, const PersistentTree& b) { return !(a == b); }

 private:
  static size_t sizeOf(const Link& node) { return node ? node->size : 0; }
  static int heightOf(const Link& node) { return node ? node->height : 0; }

  // The node of the smallest key above `key`, null when none.
  template <class Key>
  static const Node* successor(const Node* node, const Key& key) {
    const Node* next = nullptr;
    while (node) {
      if (Less()(key, KeyOf()(node->value))) {
        next = node;
        node = node->left.get();
      } else {
        node = node->right.get();
      }
    }
    return next;
  }

  static Link make(Value value, Link left, Link right) {
    return std::make_shared<const Node>(std::move(value), std::move(left), std::move(right));
  }

  // A node over two subtrees whose heights differ by at most two, rotated so
  // that they differ by at most one.
  static Link balanced(Value value, Link left, Link right) {
    const int diff = heightOf(left) - heightOf(right);
    if (diff > 1) {
      if (heightOf(left->left) >= heightOf(left->right)) {
        return make(left->value, left->left, make(std::move(value), left->right, std::move(right)));
      }
      const Node& pivot = *left->right;
      return make(pivot.value, make(left->value, left->left, pivot.left),
                  make(std::move(value), pivot.right, std::move(right)));
    }
    if (diff < -1) {
      if (heightOf(right->right) >= heightOf(right->left)) {
        return make(right->value, make(std::move(value), std::move(left), right->left), right->right);
      }
      const Node& pivot = *right->left;
      return make(pivot.value, make(std::move(value), std::move(left), pivot.left),
                  make(right->value, pivot.right, right->right));
    }
    return make(std::move(value), std::move(left), std::move(right));
  }

  static Link assignAt(const Link& node, Value value) {
    if (!node) return make(std::move(value), nullptr, nullptr);
    if (Less()(KeyOf()(value), KeyOf()(node->value))) {
      return balanced(node->value, assignAt(node->left, std::move(value)), node->right);
    }
    if (Less()(KeyOf()(node->value), KeyOf()(value))) {
      return balanced(node->value, node->left, assignAt(node->right, std::move(value)));
    }
    return make(std::move(value), node->left, node->right);
  }

  // The subtree without its smallest value, which goes to `smallest`.
  static Link withoutFirst(const Link& node, const Node*& smallest) {
    if (!node->left) {
      smallest = node.get();
      return node->right;
    }
    return balanced(node->value, withoutFirst(node->left, smallest), node->right);
  }

  // The key is in the subtree.
  template <class Key>
  static Link eraseAt(const Link& node, const Key& key) {
    if (Less()(key, KeyOf()(node->value))) {
      return balanced(node->value, eraseAt(node->left, key), node->right);
    }
    if (Less()(KeyOf()(node->value), key)) {
      return balanced(node->value, node->left, eraseAt(node->right, key));
    }
    if (!node->left) return node->right;
    if (!node->right) return node->left;
    const Node* smallest = nullptr;
    Link right = withoutFirst(node->right, smallest);
    return balanced(smallest->value, node->left, std::move(right));
  }

  Link root_;
};

}  // namespace nv
