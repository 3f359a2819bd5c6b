// Fuzz target for the editor's input: the bytes choose a tool, pointer moves,
// clicks and drags at a few fixed places over a small model (a box and a
// loose circle sketch), typed characters, arrows, Escape, Return, Backspace,
// values given through the value box, undo and redo. Besides crashes and
// sanitizer reports it stops when a step with a number that is not finite
// gets into the model or the states no longer match the steps.
#include "bench/quiet_host.h"
#include "editor/editor.h"
#include "editor/finite.h"
#include "fuzz/choices.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// Characters a user types in the view: value characters, units, the
// separators of several values, tool keys, and a few that mean nothing.
const char* const kKeys[] = {"0", "1", "2", "5", "9", ".", ",", ";", "-", "/", "\"", "'",
                             " ", "x", "m", "c", "i", "n", "e", "°", "d", "p", "r", "l",
                             "a", "u", "v", "w", "j", "z", "h", "o", "t", "q", "k", "é"};
// Whole values as the value box gives them.
const char* const kValues[] = {"10",    "-5",     "0",     "1e39",     "1e-7",  "5,5",  "10;20", "20,10,5",
                               "1'2\"", "3/4",    "1/0",   "nan",      "inf",   "-0",   "2x3",   "90°",
                               "5 mm",  "2 cm",   "1 in",  "1e308",    "-1e308", "",    ";",     ",,",
                               "45",    "0.001",  "1e-300", "99999999", "12mm", "-360", "7.5in", "1\""};

constexpr int kSteps = 32;

nv::Feature step(int id, int kind) {
  nv::Feature f;
  f.id = id;
  f.kind = kind;
  return f;
}

nv::Shape2D shape(int kind, double x, double y) {
  nv::Shape2D s;
  s.id = 1;
  s.kind = kind;
  s.pts = {{x, y}};
  return s;
}

// Sketch 1: a 40 x 30 rectangle pulled up 20 by step 2 (body 2); sketch 3: a
// circle of radius 8 beside it, left as a sketch.
nv::Model buildModel() {
  nv::Model model;
  nv::Feature rect = step(1, nv::kSketch);
  nv::Shape2D outline = shape(nv::kRectangle, 0, 0);
  outline.w = 40;
  outline.h = 30;
  rect.sketch = nv::Sketch{nv::Plane{}, std::nullopt, {outline}};
  model.addFeature(rect);
  const nv::Body& region = *model.states.back().sketches.at(1).profile;
  nv::Feature pull = step(2, nv::kPushPull);
  pull.profile = nv::ShapeRef{1, true, region.faceName(0), {20, 15, 0}, {0, 0, 1}};
  pull.distance = 20;
  model.addFeature(pull);
  nv::Feature round = step(3, nv::kSketch);
  nv::Shape2D circle = shape(nv::kCircle, 70, 15);
  circle.r = 8;
  round.sketch = nv::Sketch{nv::Plane{}, std::nullopt, {circle}};
  model.addFeature(round);
  model.nextId = 4;
  if (!model.errors.empty() || !model.states.back().bodyAt(2)) {
    std::fprintf(stderr, "the starting model did not build\n");
    std::abort();
  }
  return model;
}

const nv::Model& startingModel() {
  static const nv::Model model = buildModel();
  return model;
}

void fixCamera(nv::View& view) {
  view.target = {30, 15, 0};
  view.distance = 250;
  view.azimuth = -1.05;
  view.elevation = 0.55;
  view.ortho = false;
  view.width = 800;
  view.height = 600;
  view.dpiScale = 1;
}

// The fixed places of the pointer: over the box's top and side faces, one of
// its edges and a corner, the circle, its rim, the empty ground, the sky and
// the view's corners.
std::vector<nv::V2> places(nv::View& view) {
  const nv::V3 points[] = {{20, 15, 20}, {40, 15, 10}, {20, 0, 20}, {0, 0, 20}, {70, 15, 0},
                           {78, 15, 0},  {-30, -30, 0}, {20, 15, 60}, {20, 0, 10}, {40, 30, 20}};
  std::vector<nv::V2> out = {{400, 300}, {0, 0}, {799, 599}, {5, 590}};
  for (const nv::V3& p : points) {
    nv::V2 pixel;
    if (view.project(p, pixel)) out.push_back(pixel);
  }
  return out;
}

nv::MouseEvent mouse(Choices& in, const std::vector<nv::V2>& where) {
  nv::MouseEvent e;
  const nv::V2 p = where[in.pick(static_cast<int>(where.size()))];
  e.x = p.x;
  e.y = p.y;
  e.clicks = 1 + in.pick(2);
  e.shift = in.pick(4) == 0;
  e.ctrl = in.pick(8) == 0;
  return e;
}

void act(Choices& in, nv::Editor& editor, const std::vector<nv::V2>& where) {
  switch (in.pick(11)) {
    case 0:
      editor.setTool(in.pick(nv::kToolCount));
      break;
    case 1:
      editor.mouseMove(mouse(in, where));
      break;
    case 2: {
      const nv::MouseEvent e = mouse(in, where);
      editor.mouseMove(e);
      editor.mouseDown(e);
      editor.mouseUp(e);
      break;
    }
    case 3: {
      const nv::MouseEvent from = mouse(in, where), to = mouse(in, where);
      editor.mouseMove(from);
      editor.mouseDown(from);
      editor.mouseDrag(to);
      editor.mouseUp(to);
      break;
    }
    case 4:
    case 5: {
      nv::KeyEvent key;
      key.text = in.from(kKeys);
      key.shift = in.pick(4) == 0;
      editor.keyDown(key);
      break;
    }
    case 6: {
      nv::KeyEvent key;
      key.kind = nv::KeyEvent::kText;
      key.text = in.bytes(4);
      editor.keyDown(key);
      break;
    }
    case 7: {
      nv::KeyEvent key;
      key.kind = 1 + in.pick(7);  // Escape to Down
      key.shift = in.flip();
      key.ctrl = in.pick(8) == 0;
      editor.keyDown(key);
      break;
    }
    case 8:
      editor.typedValue(in.from(kValues));
      break;
    case 9:
      editor.typedValue(in.bytes(12));
      break;
    default:
      switch (in.pick(3)) {
        case 0: editor.undo(); break;
        case 1: editor.redo(); break;
        default: editor.mouseLeave(); break;
      }
      break;
  }
}

[[noreturn]] void wrong(const char* what) {
  std::fprintf(stderr, "wrong result: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Choices in(data, size);
  nvbench::QuietHost host;
  nv::Editor editor(host);
  const nv::Model& start = startingModel();
  // The whole model, its steps' cached errors included, under the editor's callback.
  std::function<void()> onChange = std::move(editor.model.onChange);
  editor.model = start;
  editor.model.onChange = std::move(onChange);
  fixCamera(editor.view);
  const std::vector<nv::V2> where = places(editor.view);
  editor.setTool(in.pick(nv::kToolCount));
  for (int n = 0; n < kSteps && in.more(); ++n) act(in, editor, where);
  if (editor.model.states.size() != editor.model.features.size()) wrong("states and steps differ in number");
  for (const nv::Feature& f : editor.model.features)
    if (!nv::isFinite(f)) wrong("a step with a number that is not finite");
  return 0;
}
