#include "model/model_state.h"

namespace nv {

void ModelState::setBody(int id, std::shared_ptr<Body> body) {
  // The map and the order change together: both changes are made on copies,
  // which share all but their changed paths, and moved in only when both
  // are made.
  PersistentMap<int, std::shared_ptr<Body>> nextBodies = bodies;
  IdOrder nextOrder = bodyOrder;
  if (body) {
    nextBodies.insert_or_assign(id, std::move(body));
    nextOrder.add(id);
  } else {
    nextBodies.erase(id);
    nextOrder.erase(id);
  }
  bodies = std::move(nextBodies);
  bodyOrder = std::move(nextOrder);
}

std::shared_ptr<Body> ModelState::bodyAt(int id) const {
  auto it = bodies.find(id);
  return it == bodies.end() ? nullptr : it->second;
}

std::string ModelState::usedKey(int owner, const std::string& faceName) {
  return std::to_string(owner) + "/" + faceName;
}

bool ModelState::hasFaceName(int owner, const std::string& faceName) const {
  return usedProfiles.count(usedKey(owner, faceName)) > 0;
}

}  // namespace nv
