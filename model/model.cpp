#include "model/model.h"

#include "heap/refusals.h"
#include "model/apply_feature.h"
#include "model/model_error.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

namespace nv {

// Steps and states move between lists without a way to fail, which is what
// lets an operation that throws put everything back.
static_assert(std::is_nothrow_move_constructible_v<Feature> &&
              std::is_nothrow_move_assignable_v<Feature> && std::is_nothrow_swappable_v<Feature>);
static_assert(std::is_nothrow_move_constructible_v<ModelState>);

void Model::addFeature(const Feature& step) {
  features.push_back(step);
  try {
    replay(features.size() - 1);
  } catch (...) {
    features.pop_back();
    throw;
  }
  changed();
}

void Model::replaceFeature(const Feature& step) {
  const int index = indexOf(step.id);
  if (index < 0) return;
  Feature other = step;
  using std::swap;
  swap(features[index], other);  // `other` now holds the step it replaced
  try {
    replay(index);
  } catch (...) {
    swap(features[index], other);
    throw;
  }
  changed();
}

void Model::deleteFeature(int id) {
  const int index = indexOf(id);
  if (index < 0) return;
  Feature removed = std::move(features[index]);
  features.erase(features.begin() + index);
  try {
    replay(index);
  } catch (...) {
    // The list keeps the room the step left, so it goes back without
    // allocating.
    features.insert(features.begin() + index, std::move(removed));
    throw;
  }
  changed();
}

void Model::setFeatures(const std::vector<Feature>& list) {
  // Leading steps equal to the ones the states were built from build alike,
  // so their states and errors stay; undo and redo of a late step then cost
  // that step only. Handed its own list, the model cannot tell what changed.
  size_t kept = 0;
  std::vector<Feature> previous;
  const bool replacing = &list != &features;
  if (replacing) {
    const size_t common = std::min({list.size(), features.size(), states.size()});
    while (kept < common && buildsAlike(list[kept], features[kept])) ++kept;
    // The copy is made whole before it replaces the list.
    previous = list;
    features.swap(previous);
  }
  try {
    replay(kept);
  } catch (...) {
    if (replacing) features.swap(previous);
    throw;
  }
  int largest = 0;
  for (const Feature& f : features) largest = std::max(largest, f.id);
  // A file can carry the largest int as a step id; stop there rather than overflow.
  const int above = largest < std::numeric_limits<int>::max() ? largest + 1 : largest;
  nextId = std::max(nextId, above);
  changed();
}

void Model::rebuildFrom(size_t index) {
  replay(index);
  changed();
}

void Model::replay(size_t index) {
  const size_t count = features.size();
  const size_t first = std::min({index, states.size(), stepErrors_.size(), count});
  std::vector<ModelState> built;
  std::vector<std::optional<std::string>> failures;
  built.reserve(count - first);
  failures.reserve(count - first);
  ModelState work = first > 0 ? states[first - 1] : ModelState();
  for (size_t k = first; k < count; ++k) {
    const Feature& step = features[k];
    std::optional<std::string> failure;
    if (!step.suppressed) {
      // Steps change `work` only once they have succeeded, so a failed step
      // leaves the state before it for the steps after it. Memory running
      // out is no fault of the step: it ends the whole replay. So does a
      // failure while the C library refused an allocation, which may be
      // what made the step fail, however it was reported.
      const unsigned long refusals = heap::refusals();
      try {
        applyFeature(step, work);
      } catch (const ModelError& e) {
        failure = e.message;
      } catch (const std::bad_alloc&) {
        throw;
      } catch (const std::exception& e) {
        failure = e.what();
      }
      if (failure && heap::refusals() != refusals) throw std::bad_alloc();
    }
    built.push_back(work);
    failures.push_back(std::move(failure));
  }

  // The errors as a replay from the first step leaves them: each step
  // clears its id's entry and a failed one sets it, in list order.
  std::map<int, std::string> now;
  for (size_t k = 0; k < count; ++k) {
    const std::optional<std::string>& failure = k < first ? stepErrors_[k] : failures[k - first];
    if (failure) {
      now[features[k].id] = *failure;
    } else {
      now.erase(features[k].id);
    }
  }

  // Nothing below allocates: with the room reserved first, the new states
  // and errors take the place of the replayed ones by moves alone.
  states.reserve(count);
  stepErrors_.reserve(count);
  states.erase(states.begin() + first, states.end());
  stepErrors_.erase(stepErrors_.begin() + first, stepErrors_.end());
  std::move(built.begin(), built.end(), std::back_inserter(states));
  std::move(failures.begin(), failures.end(), std::back_inserter(stepErrors_));
  errors.swap(now);
}

void Model::changed() {
  if (onChange) onChange();
}

Feature* Model::findFeature(int id) {
  int index = indexOf(id);
  return index < 0 ? nullptr : &features[index];
}

const Feature* Model::findFeature(int id) const {
  int index = indexOf(id);
  return index < 0 ? nullptr : &features[index];
}

int Model::indexOf(int id) const {
  for (size_t i = 0; i < features.size(); ++i) {
    if (features[i].id == id) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace nv
