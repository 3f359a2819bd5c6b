/*
 * Runs the persistent map, set and id order beside plain standard containers that get the same
 * changes, and compares what both read. Copies taken along the way are checked after later
 * changes, which shows that changing one version leaves the others alone. Random sequences use
 * fixed seeds, so a failure comes back on the next run. The last test refuses memory at one
 * allocation after another and expects a change to happen whole or not at all.
 */
#include "model/id_order.h"
#include "model/persistent_map.h"
#include "support/failing_allocations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <new>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using nv::IdOrder;
using nv::PersistentMap;
using nv::PersistentSet;

::testing::AssertionResult readsAs(const PersistentMap<int, int>& map, const std::map<int, int>& want) {
  // Sizes come first, because the later steps index and look up by what the wanted map holds; with
  // equal sizes and equal iteration, an extra key cannot slip through.
  if (map.size() != want.size() || map.empty() != want.empty()) {
    return ::testing::AssertionFailure() << "size " << map.size() << ", want " << want.size();
  }
  if (!std::equal(map.begin(), map.end(), want.begin(), want.end())) {
    return ::testing::AssertionFailure() << "iteration differs";
  }
  size_t index = 0;
  for (const auto& [key, value] : want) {
    // The position advances inside the call, which is why the failure message takes one off again.
    if (map.nth(index++) != std::pair<const int, int>(key, value)) {
      return ::testing::AssertionFailure() << "nth(" << index - 1 << ")";
    }
    // The iterator is compared with end() before it is read, so a key that find misses is reported
    // and not dereferenced.
    auto it = map.find(key);
    if (it == map.end() || it->second != value || map.count(key) != 1 || map.at(key) != value) {
      return ::testing::AssertionFailure() << "key " << key;
    }
  }
  return ::testing::AssertionSuccess();
}

// Random stores, overwrites and erases (of present and missing keys) against
// std::map, keeping a copy after every change: each copy must still read as
// the std::map did at that moment, however the later versions changed.
TEST(PersistentMap, EveryCopyKeepsReadingAsTheMapItWasCopiedFrom) {
  std::mt19937 random(25);
  PersistentMap<int, int> map;
  std::map<int, int> want;
  std::vector<PersistentMap<int, int>> copies;
  std::vector<std::map<int, int>> wanted;
  for (int round = 0; round < 3000; ++round) {
    // Keys run from -100 to 99, few enough for 3000 rounds to bring many overwrites and repeated
    // erases. The stored value is the round number, so a copy that picked up a later write shows a
    // wrong value.
    const int key = static_cast<int>(random() % 200) - 100;
    if (random() % 3 == 0) {
      EXPECT_EQ(map.erase(key), want.erase(key) == 1) << "key " << key;
    } else {
      map.insert_or_assign(key, round);
      want[key] = round;
    }
    copies.push_back(map);
    wanted.push_back(want);
  }
  for (size_t k = 0; k < copies.size(); k += 7) ASSERT_TRUE(readsAs(copies[k], wanted[k])) << "copy " << k;
  ASSERT_TRUE(readsAs(map, want));
  // Reaches one key past either end of the stored range: -101 and 100 are never inserted, so a
  // search beyond the smallest and the largest key is covered as well.
  for (int key = -101; key <= 100; ++key) {
    if (want.count(key)) continue;
    EXPECT_EQ(map.find(key), map.end());
    EXPECT_EQ(map.count(key), 0u);
    EXPECT_THROW(map.at(key), std::out_of_range);
  }
}

TEST(PersistentMap, ErasingEveryKeyInAnyOrderEmptiesItAndAMissingKeyCopiesNothing) {
  for (const bool ascending : {true, false}) {
    PersistentMap<int, int> map;
    for (int key = 0; key < 500; ++key) map.insert_or_assign(key, -key);
    const PersistentMap<int, int> full = map;
    EXPECT_FALSE(map.erase(1000));
    // Equal contents would not prove this, since a rebuilt tree could read the same; comparing
    // roots shows that the erase made no new one.
    EXPECT_TRUE(map.sharesRootWith(full)) << "an erase of a missing key leaves the tree as it was";
    // Ascending takes the smallest key left each time, descending the largest (499, 498, down to
    // 0), so the tree is emptied from either side. The copy in full must keep its 500 entries
    // throughout.
    for (int k = 0; k < 500; ++k) EXPECT_TRUE(map.erase(ascending ? k : 499 - k));
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(map.begin(), map.end());
    EXPECT_EQ(full.size(), 500u);
    EXPECT_EQ(full.nth(499).second, -499);
  }
}

TEST(PersistentMap, EqualityLooksAtKeysAndValues) {
  PersistentMap<int, int> a, b;
  a.insert_or_assign(1, 10);
  a.insert_or_assign(2, 20);
  b.insert_or_assign(2, 20);
  b.insert_or_assign(1, 10);
  EXPECT_EQ(a, b) << "built in another order";
  // The same keys with one value changed, and then a missing key, so neither the keys nor the
  // values alone decide equality.
  b.insert_or_assign(2, 21);
  EXPECT_NE(a, b);
  b.erase(2);
  EXPECT_NE(a, b);
}

TEST(PersistentSet, ReadsInKeyOrderAndKeepsOneOfEachKey) {
  PersistentSet<std::string> set;
  // Keys are ordered as text, not by their leading number: 10/a comes before 3/b because 1 sorts
  // before 3, and 1/z before 10/a because the slash sorts before 0.
  for (const char* key : {"3/b", "10/a", "3/b", "1/z"}) set.insert(key);
  const PersistentSet<std::string> before = set;
  set.erase("10/a");
  set.insert("2/c");
  EXPECT_EQ(std::vector<std::string>(before.begin(), before.end()),
            (std::vector<std::string>{"1/z", "10/a", "3/b"}));
  EXPECT_EQ(std::vector<std::string>(set.begin(), set.end()),
            (std::vector<std::string>{"1/z", "2/c", "3/b"}));
  EXPECT_EQ(set.count("10/a"), 0u);
  EXPECT_EQ(before.count("10/a"), 1u);
}

// Random adds and erases against a plain vector that appends an id only when
// it is missing and erases by value; copies keep their order.
TEST(IdOrder, ReadsAsAVectorOfIdsInTheOrderEachWasFirstAdded) {
  std::mt19937 random(7);
  IdOrder order;
  std::vector<int> want;
  std::vector<IdOrder> copies;
  std::vector<std::vector<int>> wanted;
  for (int round = 0; round < 2000; ++round) {
    const int id = static_cast<int>(random() % 60);
    if (random() % 3 == 0) {
      order.erase(id);
      want.erase(std::remove(want.begin(), want.end(), id), want.end());
    } else {
      order.add(id);
      if (std::find(want.begin(), want.end(), id) == want.end()) want.push_back(id);
    }
    copies.push_back(order);
    wanted.push_back(want);
  }
  for (size_t k = 0; k < copies.size(); k += 5) {
    const IdOrder& copy = copies[k];
    ASSERT_EQ(copy, wanted[k]) << "copy " << k;
    ASSERT_EQ(copy.empty(), wanted[k].empty());
    for (size_t i = 0; i < wanted[k].size(); ++i) ASSERT_EQ(copy[i], wanted[k][i]);
    // Asks for the whole range of ids that can be drawn, so an erased id that lingers in the
    // lookup is found even when the positions read correctly.
    for (int id = 0; id < 60; ++id) {
      const bool in = std::find(wanted[k].begin(), wanted[k].end(), id) != wanted[k].end();
      ASSERT_EQ(copy.contains(id), in) << "copy " << k << " id " << id;
    }
  }
}

TEST(IdOrder, AReAddedIdGoesToTheEndAndAnAddedOneKeepsItsPlace) {
  IdOrder order;
  for (int id : {5, 2, 9}) order.add(id);
  order.add(5);
  EXPECT_EQ(order, (std::vector<int>{5, 2, 9}));
  order.erase(5);
  order.erase(42);
  order.add(5);
  EXPECT_EQ(order, (std::vector<int>{2, 9, 5}));
  IdOrder same;
  for (int id : {2, 9, 5}) same.add(id);
  EXPECT_EQ(order, same) << "equal ids in equal order, whatever their history";
}

::testing::AssertionResult readsAs(const IdOrder& order, const std::vector<int>& want) {
  if (order != want || order.size() != want.size()) return ::testing::AssertionFailure() << "order";
  for (size_t i = 0; i < want.size(); ++i) {
    if (order[i] != want[i]) return ::testing::AssertionFailure() << "[" << i << "]";
  }
  // The ids used with this helper lie between 2 and 9, so 0 to 11 covers them and some that were
  // never added.
  for (int id = 0; id < 12; ++id) {
    const bool in = std::find(want.begin(), want.end(), id) != want.end();
    if (order.contains(id) != in) return ::testing::AssertionFailure() << "contains " << id;
  }
  return ::testing::AssertionSuccess();
}

// An id added or erased with memory refused at any allocation the change
// makes: the order reads as before the change, by position and by id, or
// as after it, never half of each; the change made again then works.
TEST(IdOrder, AChangeThatRunsOutOfMemoryLeavesTheOrderAsItWas) {
  IdOrder base;
  for (int id : {5, 2, 9, 7}) base.add(id);
  const std::vector<int> before = {5, 2, 9, 7};
  const struct {
    const char* what;
    std::function<void(IdOrder&)> change;
    std::vector<int> after;
  } changes[] = {
      {"add", [](IdOrder& o) { o.add(4); }, {5, 2, 9, 7, 4}},
      {"erase", [](IdOrder& o) { o.erase(2); }, {5, 9, 7}},
  };
  using nvtest::FailingAllocations;
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    IdOrder spare = base;
    // A trial run on a spare copy counts the allocations of the change. The copy is made before
    // counting starts, so its own allocations stay out.
    const long start = nvtest::allocationCount();
    c.change(spare);
    const long made = nvtest::allocationCount() - start;
    ASSERT_GT(made, 0);
    for (const auto refused : {FailingAllocations::kOnlyThatOne, FailingAllocations::kThatAndEveryLater}) {
      // With 3 allocations, allowing 0, 1 or 2 must throw and allowing 3 must succeed; the last
      // pass shows that the count was right and the change completes.
      for (long allowed = 0; allowed <= made; ++allowed) {
        SCOPED_TRACE(allowed);
        IdOrder order = base;
        const bool threw = nvtest::runsOutOfMemory(allowed, refused, [&] { c.change(order); });
        EXPECT_EQ(threw, allowed < made);
        EXPECT_TRUE(readsAs(order, threw ? before : c.after));
        // Repeats the change after a success too, so it has to be harmless the second time: id 4
        // is already there, or id 2 already gone.
        c.change(order);
        EXPECT_TRUE(readsAs(order, c.after));
        EXPECT_TRUE(readsAs(base, before));
      }
    }
  }
}

}  // namespace
