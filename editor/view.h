// The camera of the 3-D view: an orbit camera looking at a target from a
// distance, an azimuth and an elevation, in perspective or parallel
// projection. Turns world points into view pixels and pixels into rays, and
// moves in answer to orbit, pan and zoom. It reaches the model bounds, the
// host and the active tool through its editor; without one it still works
// (scene radius 200, nothing reported).
//
// Matrices are 4 x 4 doubles, row-major (row r, column c at 4r + c), acting
// on column vectors (x, y, z, 1). Pixels are logical, origin bottom left.
#pragma once

#include "editor/pick_boxes.h"
#include "editor/picking.h"
#include "editor/v2.h"
#include "kernel/v3.h"

#include <array>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nv {

class Editor;
struct Inference;

using Mat4 = std::array<double, 16>;

class View {
 public:
  Editor* editor = nullptr;
  V3 target{0, 0, 0};
  double distance = 300;
  double azimuth = -1.05;           // radians about +Z, never wrapped
  double elevation = 0.55;          // radians above the XY plane
  double fov = 0.6108652381980153;  // vertical, 35 degrees; never changed
  bool ortho = false;
  double width = 800, height = 600;
  double dpiScale = 1;
  std::optional<V2> mousePoint;  // while the mouse is over the view
  std::vector<double> cacheKey;  // the ten inputs of cachedMatrix
  Mat4 cachedMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  PickBoxes pickBoxes;  // what picking keeps per body

  // Asks the editor's host to repaint; nothing without an editor.
  void redraw() const;
  // False when the editor hides the body (or sketch) with this id.
  bool isVisible(int id, bool isSketch) const;
  // The editor's scene radius, or 200 without an editor.
  double sceneRadius() const;

  // The unit vector from the target towards the eye.
  V3 back() const;
  V3 eye() const;

  Mat4 viewMatrix() const;
  Mat4 projectionMatrix() const;
  // Projection x view, recomputed only when one of its inputs changed.
  const Mat4& viewProjection();

  // False (pixel untouched) when the point is not in front of the eye.
  bool project(V3 point, V2& pixel);
  // The world ray under a pixel: origin and unit direction.
  void unproject(V2 pixel, V3& origin, V3& direction);
  // World length of one logical pixel at the point.
  double pixelSize(V3 point) const;

  void orbit(double dx, double dy);
  void pan(double dx, double dy);
  // Scales the distance by `factor` about the point under the pixel
  // (below 1 zooms in).
  void zoomAt(double factor, V2 pixel);
  // Frames everything visible; nothing without an editor.
  void zoomExtents();
  // Sets both angles (unclamped), then zooms to the extents.
  void setViewAngles(double azimuth, double elevation);

  // ---- drawing, into the current GL context (editor/render*.cpp) ----
  // One frame of the model and the editor's preview; nothing at all, not
  // even the clear, without an editor.
  void render();
  // The world axes through the origin: solid towards +, dashed towards -.
  void drawAxes(float scale);
  // The marker of an inferred point; none for Free and OnPlane.
  void drawInference(const std::optional<Inference>& inference, float scale);

  // ---- picking, over the visible bodies and sketch regions ----
  // The nearest face along the cursor ray. Used sketch regions (consumed by a
  // push/pull or loft) are left out unless asked for; `excludedIds` applies
  // to bodies only.
  std::optional<FaceHit> pickFace(V2 cursor, bool includeBodies, bool includeRegions,
                                  bool includeUsedRegions, const std::set<int>& excludedIds);
  // The nearest edge closer than `tolerance` pixels that no solid face hides;
  // with `onlyId`, edges of that body only.
  std::optional<EdgeHit> pickEdge(V2 cursor, double tolerance, bool includeBodies,
                                  bool includeRegions, std::optional<int> onlyId);
  // The nearest edge end, open edge middle or the world origin closer than
  // `tolerance` pixels that no solid face hides.
  PointHit pickPoint(V2 cursor, double tolerance);
  // The tip for the editor's preview and where to show it; false for none.
  bool tipText(std::string& text, V2& anchor);

 private:
  // Host redraw and the editor's re-hover after a camera move.
  void moved();
};

}  // namespace nv
