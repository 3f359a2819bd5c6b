#include "model/model.h"

#include "model/apply_feature.h"
#include "model/model_error.h"

#include <algorithm>
#include <exception>
#include <limits>

namespace nv {

void Model::addFeature(const Feature& step) {
  features.push_back(step);
  rebuildFrom(features.size() - 1);
}

void Model::replaceFeature(const Feature& step) {
  int index = indexOf(step.id);
  if (index < 0) return;
  features[index] = step;
  rebuildFrom(index);
}

void Model::deleteFeature(int id) {
  int index = indexOf(id);
  if (index < 0) return;
  features.erase(features.begin() + index);
  rebuildFrom(index);
}

void Model::setFeatures(const std::vector<Feature>& list) {
  // Leading steps equal to the ones the states were built from build alike,
  // so their states and errors stay; undo and redo of a late step then cost
  // that step only. Handed its own list, the model cannot tell what changed.
  size_t kept = 0;
  if (&list != &features) {
    const size_t common = std::min({list.size(), features.size(), states.size()});
    while (kept < common && buildsAlike(list[kept], features[kept])) ++kept;
    features = list;
  }
  int largest = 0;
  for (const Feature& f : features) largest = std::max(largest, f.id);
  // A file can carry the largest int as a step id; stop there rather than overflow.
  const int above = largest < std::numeric_limits<int>::max() ? largest + 1 : largest;
  nextId = std::max(nextId, above);
  rebuildFrom(kept);
}

void Model::rebuildFrom(size_t index) {
  const size_t first = std::min(index, states.size());
  states.resize(first);
  ModelState work = first > 0 ? states[first - 1] : ModelState();
  for (size_t k = first; k < features.size(); ++k) {
    const Feature& step = features[k];
    errors.erase(step.id);
    if (!step.suppressed) {
      // Steps change `work` only once they have succeeded, so a failed step
      // leaves the state before it for the steps after it.
      try {
        applyFeature(step, work);
      } catch (const ModelError& e) {
        errors[step.id] = e.message;
      } catch (const std::exception& e) {
        errors[step.id] = e.what();
      }
    }
    states.push_back(work);
  }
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
