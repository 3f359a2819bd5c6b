#include "model/model_state.h"

namespace nv {

void ModelState::setBody(int id, std::shared_ptr<Body> body) {
  if (!body) {
    bodies.erase(id);
    bodyOrder.erase(id);
    return;
  }
  bodies.insert_or_assign(id, std::move(body));
  bodyOrder.add(id);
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
