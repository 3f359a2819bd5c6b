// What the history builds up to one step: live bodies and built sketches, in
// the order each was first stored, and the sketch regions already consumed.
// The containers share their unchanged parts with every copy, so the cached
// state of each step of a long history costs only what that step changed.
#pragma once

#include "kernel/body.h"
#include "kernel/plane.h"
#include "model/id_order.h"
#include "model/persistent_map.h"

#include <memory>
#include <string>

namespace nv {

struct SketchEntry {
  Plane plane;                    // re-based onto the attach face when it resolves
  std::shared_ptr<Body> profile;  // region faces and free edges; never empty when stored
  int attachBody = 0;             // body the sketch was drawn on, 0 for none
  bool onFace = false;            // the attach body existed when the sketch was built
};

struct ModelState {
  PersistentMap<int, std::shared_ptr<Body>> bodies;
  IdOrder bodyOrder;
  PersistentMap<int, SketchEntry> sketches;
  IdOrder sketchOrder;
  PersistentSet<std::string> usedProfiles;  // "<sketch id>/<region face name>"

  // Stores a non-empty body under id (keeping its place in the order); an
  // empty pointer erases the id. Running out of memory changes nothing.
  void setBody(int id, std::shared_ptr<Body> body);
  std::shared_ptr<Body> bodyAt(int id) const;

  // The usedProfiles key of a region face of sketch `owner`.
  static std::string usedKey(int owner, const std::string& faceName);
  // True when that region face was consumed by a push/pull or a loft.
  bool hasFaceName(int owner, const std::string& faceName) const;
};

}  // namespace nv
