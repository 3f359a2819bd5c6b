// The Push/Pull tool: a click on a closed sketch region or a flat face of a
// solid picks it; the pointer (or a typed length) then sets how far it is
// extruded along its normal, shown as a translucent ghost, and a second click
// adds the push/pull step. A double click repeats the last distance.
#include "editor/editor.h"
#include "editor/tool.h"
#include "kernel/face_prism_mesh.h"
#include "kernel/picking.h"
#include "model/number_text.h"

#include <cmath>
#include <memory>
#include <optional>
#include <string>

namespace nv {

namespace {

constexpr char kPickPrompt[] =
    "Pick a face to push or pull. Double-click a face to repeat the last distance.";
constexpr char kDistancePrompt[] =
    "Move to set the distance and click, or type a distance and press Return.";
// Snap reach for the height of a point, in logical pixels.
constexpr double kSnapPixels = 9;
// A distance this close to zero adds nothing.
constexpr double kZeroDistance = 1e-6;
constexpr Rgba kPullColor{0.55f, 0.65f, 0.95f, 0.45f};
constexpr Rgba kPushColor{0.95f, 0.45f, 0.35f, 0.45f};

// A face that can be pushed: the hit, the body that holds it and its plane.
struct Profile {
  FaceHit hit;
  std::shared_ptr<Body> body;
  Plane plane;
};

class PushPullTool : public Tool {
 public:
  using Tool::Tool;

  // Waiting for the first pick again, with its prompt, also after Escape or undo.
  void reset() override {
    Tool::reset();
    prompt = kPickPrompt;
    picked.reset();
    body.reset();
    faceName.clear();
    distance = 0;
    prism.reset();
    label = "Distance";
    valueText = editor->liveValueText(kPushPull);
  }

  void hover(V2 point) override {
    cursor = 1;
    preview = Preview();
    if (!picked) {
      const std::optional<FaceHit> hit = view().pickFace(point, true, true, false, {});
      if (!hit) return;
      if (profileOf(*hit)) {
        preview.faceHighlights.push_back({hit->id, hit->isRegion, hit->face, false});
      } else {
        cursor = 2;  // a curved face of a solid
      }
      return;
    }

    V3 origin, direction;
    view().unproject(point, origin, direction);
    distance = closestLineParam(picked->point, normal, origin, direction);
    std::optional<Inference> snap = view().pickPoint(point, kSnapPixels);
    if (snap) distance = dot(snap->point - picked->point, normal);
    valueText = formatNumber(distance);

    preview.faceHighlights.push_back({picked->id, picked->isRegion, picked->face, true});
    if (std::fabs(distance) > kZeroDistance) {
      if (std::shared_ptr<const BodyMesh> ghost = ghostMesh(distance)) {
        preview.ghosts.push_back({ghost, distance >= 0 ? kPullColor : kPushColor, true});
      }
    }
    Guide guide;
    guide.points = {picked->point, picked->point + normal * distance};
    guide.dashed = true;
    guide.onTop = true;
    preview.guides.push_back(guide);
    preview.inference = snap;
  }

  void click(V2 point, const MouseEvent& event) override {
    const bool repeat = event.clicks > 1 && editor->lastDistance;
    if (picked) {
      commit(repeat ? *editor->lastDistance : distance);
      return;
    }
    std::optional<Profile> profile = findProfile(point);
    if (!profile) return;
    picked = profile->hit;
    body = profile->body;
    faceName = body->faceName(picked->face);
    normal = profile->plane.n;
    if (repeat) {
      commit(*editor->lastDistance);
      return;
    }
    prompt = kDistancePrompt;
    hover(point);
  }

  bool typedValue(const std::string& text) override {
    const std::optional<double> v = parseLength(text);
    if (!v) return false;
    if (!picked) {
      if (!editor->setLiveValue(kPushPull, *v)) return false;
      valueText = editor->liveValueText(kPushPull);
      return true;
    }
    // The pointer's side decides unless the typed value is itself negative.
    // A pointer still on the face (rounding either side of 0) takes no side.
    commit(distance < -kZeroDistance ? -std::fabs(*v) : *v);
    return true;
  }

 private:
  // The pushable face under the point, if any.
  std::optional<Profile> findProfile(V2 point) {
    const std::optional<FaceHit> hit = view().pickFace(point, true, true, false, {});
    return hit ? profileOf(*hit) : std::nullopt;
  }

  // A sketch region with its sketch's plane, or a planar face of a solid.
  std::optional<Profile> profileOf(const FaceHit& hit) const {
    const ModelState& state = scene();
    if (hit.isRegion) {
      auto sketch = state.sketches.find(hit.id);
      if (sketch == state.sketches.end() || !sketch->second.profile) return std::nullopt;
      return Profile{hit, sketch->second.profile, sketch->second.plane};
    }
    std::shared_ptr<Body> solid = state.bodyAt(hit.id);
    Plane plane;
    if (!solid || !solid->facePlane(hit.face, plane)) return std::nullopt;
    return Profile{hit, solid, plane};
  }

  // The ghost of the picked face swept `signedDistance` along the normal:
  // made from the face's display triangles, which is fast enough for every
  // pointer move, and found only once for each side of the face; each move
  // then puts its far end at the face's points plus the new distance. The
  // kernel builds the real prism when the step is committed.
  std::shared_ptr<const BodyMesh> ghostMesh(double signedDistance) {
    const bool pull = signedDistance >= 0;
    if (!prism || prism->pull != pull)
      prism = Prism{pull, FacePrism(body->mesh(), picked->face, pull ? normal : -normal)};
    BodyMesh mesh = prism->shape.sweep(std::fabs(signedDistance));
    if (mesh.indices.empty()) return nullptr;
    return std::make_shared<const BodyMesh>(std::move(mesh));
  }

  void commit(double d) {
    const std::optional<FaceHit> hit = picked;
    const bool pushes = hit && body && std::fabs(d) > kZeroDistance;
    const ShapeRef profile{hit ? hit->id : 0, hit && hit->isRegion, faceName,
                           hit ? hit->point : V3{}, normal};
    // Waiting again before the model changes, so that the re-hover the change
    // brings does not extrude the old face once more.
    reset();
    if (pushes) {
      if (std::optional<int> id = editor->takeStepId()) {
        Feature step;
        step.id = *id;
        step.kind = kPushPull;
        step.profile = profile;
        step.distance = d;
        step.op = kAuto;
        if (editor->commitFeature(step)) editor->lastDistance = d;
      }
    }
    activate();
  }

  std::optional<FaceHit> picked;
  std::shared_ptr<Body> body;
  std::string faceName;
  V3 normal;
  double distance = 0;

  // The picked face's prism towards the side the pointer is on.
  struct Prism {
    bool pull = true;
    FacePrism shape;
  };
  std::optional<Prism> prism;
};

}  // namespace

std::unique_ptr<Tool> makePushPullTool(int, Editor& editor) {
  return std::make_unique<PushPullTool>(editor);
}

}  // namespace nv
