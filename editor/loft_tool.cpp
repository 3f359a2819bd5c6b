// The Loft tool: a click on a first flat shape (a sketch region or a flat
// face of a solid), then on a second one, adds a loft step between them; over
// a candidate second shape the lofted solid shows as a translucent ghost.
#include "editor/editor.h"
#include "editor/tool.h"
#include "model/resolve.h"

#include <memory>
#include <optional>
#include <string>

namespace nv {

namespace {

constexpr char kFirstPrompt[] = "Pick the first shape (a sketch region or a flat face).";
constexpr char kSecondPrompt[] = "Pick the second shape to loft to.";
constexpr Rgba kGhostColor{0.55f, 0.65f, 0.95f, 0.45f};

struct LoftProfile {
  ShapeRef ref;
  FaceHighlight highlight;
};

bool sameFace(const ShapeRef& a, const ShapeRef& b) { return a.name == b.name && a.owner == b.owner; }

// The loft previewed for one pair of profiles, kept while the pointer stays on
// the pair. The bodies the pair resolved to are part of the key: a rebuild
// that touches either of them makes new bodies, so the old loft is not shown
// for the changed model.
struct LoftCache {
  std::string key;
  std::shared_ptr<Body> first, second;
  std::shared_ptr<Body> result;  // empty when the kernel refused the pair

  bool holds(const std::string& k, const ResolvedProfile& a, const ResolvedProfile& b) const {
    return key == k && first == a.body && second == b.body;
  }
};

class LoftTool : public Tool {
 public:
  using Tool::Tool;

  // Waiting for the first pick again, with its prompt, also after Escape or undo.
  void reset() override {
    Tool::reset();
    prompt = kFirstPrompt;
    first.reset();
    firstHighlight.reset();
    cache = LoftCache();
    label.clear();
    valueText.clear();
  }

  void hover(V2 point) override {
    preview = Preview();
    if (firstHighlight) {
      FaceHighlight strong = *firstHighlight;
      strong.strong = true;
      preview.faceHighlights.push_back(strong);
    }
    const std::optional<LoftProfile> p = pickProfile(point);
    if (!p) {
      cursor = view().pickFace(point, true, true, false, {}) ? 2 : 1;
      return;
    }
    cursor = 1;
    preview.faceHighlights.push_back(p->highlight);
    if (!first || sameFace(p->ref, *first)) return;
    if (const std::shared_ptr<Body> loft = loftOf(*first, p->ref)) {
      preview.ghosts.push_back({loft, kGhostColor, std::nullopt, true});
    }
  }

  void click(V2 point, const MouseEvent&) override {
    const std::optional<LoftProfile> p = pickProfile(point);
    if (!p) return;
    if (!first) {
      first = p->ref;
      firstHighlight = p->highlight;
      prompt = kSecondPrompt;
      hover(point);
      return;
    }
    // A face cannot be lofted to itself.
    if (sameFace(p->ref, *first)) return;
    Feature step;
    step.kind = kLoft;
    step.profile = *first;
    step.profile2 = p->ref;
    step.op = kAuto;
    reset();
    if (const std::optional<int> id = editor->takeStepId()) {
      step.id = *id;
      editor->commitFeature(step);
    }
    activate();
  }

 private:
  // A sketch region, or a planar face of a solid, under the point.
  std::optional<LoftProfile> pickProfile(V2 point) {
    const std::optional<FaceHit> hit = view().pickFace(point, true, true, false, {});
    if (!hit) return std::nullopt;
    const ModelState& state = scene();
    std::shared_ptr<Body> body;
    V3 normal = hit->normal;
    if (hit->isRegion) {
      auto sketch = state.sketches.find(hit->id);
      if (sketch == state.sketches.end()) return std::nullopt;
      body = sketch->second.profile;
      normal = sketch->second.plane.n;
    } else {
      body = state.bodyAt(hit->id);
      Plane plane;
      if (body && !body->facePlane(hit->face, plane)) return std::nullopt;
    }
    if (!body) return std::nullopt;
    return LoftProfile{{hit->id, hit->isRegion, body->faceName(hit->face), hit->point, normal},
                       {hit->id, hit->isRegion, hit->face, false}};
  }

  // The loft between the two profiles in the current model, computed once per pair.
  std::shared_ptr<Body> loftOf(const ShapeRef& a, const ShapeRef& b) {
    const std::string key =
        std::to_string(a.owner) + "/" + a.name + ">" + std::to_string(b.owner) + "/" + b.name;
    const ModelState& state = scene();
    const ResolvedProfile from = resolveProfile(a, state);
    const ResolvedProfile to = resolveProfile(b, state);
    if (cache.holds(key, from, to)) return cache.result;
    cache = LoftCache{key, from.body, to.body, nullptr};
    if (from.valid && to.valid) {
      cache.result = from.body->loft(from.body->faceName(from.face), *to.body,
                                     to.body->faceName(to.face), "0");
    }
    return cache.result;
  }

  std::optional<ShapeRef> first;
  std::optional<FaceHighlight> firstHighlight;
  LoftCache cache;
};

}  // namespace

std::unique_ptr<Tool> makeLoftTool(int, Editor& editor) { return std::make_unique<LoftTool>(editor); }

}  // namespace nv
