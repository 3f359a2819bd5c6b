// Everything a later step or the user can see of a model, as text, so that
// models built apart compare equal exactly when they read alike.
#pragma once

#include "model/model.h"

#include <sstream>
#include <string>

namespace nvtest {

// Bodies and sketches in order with their face and edge names, volumes,
// boxes and planes, and the used regions.
inline std::string describe(const nv::ModelState& s) {
  std::ostringstream out;
  out.precision(17);
  const auto body = [&out](const nv::Body& b) {
    nv::V3 min, max;
    b.bounds(min, max);
    out << " volume " << b.volume() << " box " << min.x << ',' << min.y << ',' << min.z << ' '
        << max.x << ',' << max.y << ',' << max.z << " faces";
    for (int f = 0; f < b.faceCount(); ++f) out << ' ' << b.faceName(f);
    out << " edges";
    for (int e = 0; e < b.edgeCount(); ++e) out << ' ' << b.edgeName(e);
    out << '\n';
  };
  for (int id : s.bodyOrder) {
    out << "body " << id;
    body(*s.bodies.at(id));
  }
  for (int id : s.sketchOrder) {
    const nv::SketchEntry& e = s.sketches.at(id);
    const nv::Plane& p = e.plane;
    out << "sketch " << id << " on " << e.attachBody << ' ' << e.onFace << " plane";
    for (nv::V3 v : {p.origin, p.x, p.y, p.n}) out << ' ' << v.x << ',' << v.y << ',' << v.z;
    body(*e.profile);
  }
  for (const std::string& key : s.usedProfiles) out << "used " << key << '\n';
  return out.str();
}

// The steps' ids, every state and every error, and the next id.
inline std::string describe(const nv::Model& m) {
  std::ostringstream out;
  out << "next " << m.nextId << " steps";
  for (const nv::Feature& f : m.features) out << ' ' << f.id;
  out << '\n';
  for (size_t k = 0; k < m.states.size(); ++k) out << "state " << k << '\n' << describe(m.states[k]);
  for (const auto& [id, text] : m.errors) out << "error " << id << ": " << text << '\n';
  return out.str();
}

}  // namespace nvtest
