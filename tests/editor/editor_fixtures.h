// Small models built through the editor's model on the real kernel, and a
// fixed camera, for editor tests.
#pragma once

#include "editor/editor.h"
#include "editor/view.h"
#include "model/step_fixtures.h"

#include <gtest/gtest.h>

namespace nvtest {

// A sketch (step 1) of one 40 x 30 rectangle at the origin on the ground.
inline void rectangleSketch(nv::Editor& editor) {
  editor.model.addFeature(rectSketch(1, 0, 0, 40, 30));
}

// The rectangle pulled up by 20: body 2, a box from (0, 0, 0) to (40, 30, 20).
inline void box(nv::Editor& editor) {
  rectangleSketch(editor);
  editor.model.addFeature(pushPull(2, regionRef(editor.scene(), 1), 20));
}

// The box with a cylinder of radius 5 and height 10 standing on the middle
// of its top face (sketch 3 on the top face, pulled up by step 4 and joined):
// one body 2 from (0, 0, 0) to (40, 30, 30).
inline void boxWithCylinder(nv::Editor& editor) {
  box(editor);
  const nv::ShapeRef top = faceRef(editor.scene(), 2, {0, 0, 1});
  nv::Plane plane;
  plane.origin = {0, 0, 20};
  editor.model.addFeature(sketchStep(3, {circle(1, 20, 15, 5)}, plane, top));
  editor.model.addFeature(pushPull(4, regionRef(editor.scene(), 3), 10));
}

// Two cubes of side 10 on the ground, `gap` apart along X: body 2 from
// (0, 0, 0) to (10, 10, 10), body 4 from (10 + gap, 0, 0) to (20 + gap, 10, 10).
inline void twoCubes(nv::Editor& editor, double gap) {
  editor.model.addFeature(rectSketch(1, 0, 0, 10, 10));
  editor.model.addFeature(pushPull(2, regionRef(editor.scene(), 1), 10));
  editor.model.addFeature(rectSketch(3, 10 + gap, 0, 10, 10));
  editor.model.addFeature(pushPull(4, regionRef(editor.scene(), 3), 10, nv::kNewBody));
}

// The camera every editor test starts from: 800 x 600 logical pixels at DPI
// scale 1, looking at the origin from 300 mm at azimuth -1.05 and elevation
// 0.55 rad, in perspective.
inline void fixCamera(nv::View& view) {
  view.target = {0, 0, 0};
  view.distance = 300;
  view.azimuth = -1.05;
  view.elevation = 0.55;
  view.ortho = false;
  view.width = 800;
  view.height = 600;
  view.dpiScale = 1;
}

// Where a world point appears in the view; fails the test when it is behind the eye.
inline nv::V2 pixelOf(nv::View& view, nv::V3 point) {
  nv::V2 pixel{-1, -1};
  EXPECT_TRUE(view.project(point, pixel)) << point.x << " " << point.y << " " << point.z;
  return pixel;
}

}  // namespace nvtest
