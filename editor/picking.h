// What lies under the cursor, found on the display meshes of the visible
// bodies and sketch region bodies: the nearest face along the cursor ray, the
// nearest edge within a few pixels that no solid face hides, and the nearest
// snappable point. The searches are members of nv::View; these are their
// answers, each empty when nothing is found.
#pragma once

#include "editor/preview.h"
#include "kernel/v3.h"

#include <optional>

namespace nv {

struct FaceHit {
  int id = 0;             // step id of the body, or of the sketch whose region was hit
  bool isRegion = false;  // the face belongs to a sketch's region body
  int face = 0;           // face index in that body
  V3 point;               // ray origin + distance x ray direction
  V3 normal;              // unit: the planar frame's normal, else the triangle's
  double distance = 0;    // along the unit ray, millimetres
};

struct EdgeHit {
  int id = 0;
  bool isRegion = false;
  int edge = 0;                // the body's edge index
  V3 point;                    // on the polyline at the screen-closest parameter
  double pixelDistance = 0;    // logical pixels from the cursor
};

// The snapped point (Endpoint or Midpoint, axis 0).
using PointHit = std::optional<Inference>;

}  // namespace nv
