/*
 * Pins down the model file format from both sides: the exact bytes that saving writes, and what
 * loading makes of good, odd and broken text. A hand-built history is saved and compared with a
 * golden file, and the golden file is loaded and saved again to the same bytes. The other tests
 * feed short JSON texts through a loading helper and check a two-level rule: broken JSON or a
 * missing step array refuses the whole file with an exception, while a bad value inside a step
 * falls back to a default.
 */
#include "model/model_file.h"

#include "model/file_io.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using nv::Feature;
using nv::ShapeRef;
using nv::Shape2D;
using nv::V3;

// The message for text that parses as JSON but has no "features" array at its top level. Broken
// JSON gets a longer message with a byte position.
const char kNotAModel[] = "The file is not a Norvale model.";

// Golden files live in data/ beside this source file.
std::string dataFile(const std::string& name) {
  std::string path = __FILE__;
  // If __FILE__ holds no slash, find_last_of returns npos and adding 1 wraps to 0, so the path
  // becomes relative to the working directory.
  path = path.substr(0, path.find_last_of('/') + 1) + "data/" + name;
  std::string text;
  EXPECT_TRUE(nv::readFile(path, text)) << path;
  return text;
}

ShapeRef ref(int owner, bool sketch, std::string name, V3 point, V3 normal) {
  ShapeRef r;
  r.owner = owner;
  r.sketch = sketch;
  r.name = std::move(name);
  r.point = point;
  r.normal = normal;
  return r;
}

Shape2D shape(int id, int kind, std::vector<nv::P2> pts, double w, double h, double r, bool closed) {
  Shape2D s;
  s.id = id;
  s.kind = kind;
  s.pts = std::move(pts);
  s.w = w;
  s.h = h;
  s.r = r;
  s.closed = closed;
  return s;
}

// A history that sets every field of every record to something other than
// its default, with every step kind, result mode and shape kind.
std::vector<Feature> everyFieldSteps() {
  std::vector<Feature> steps;

  Feature sketch;
  sketch.id = 1;
  sketch.kind = nv::kSketch;
  nv::Sketch data;
  data.plane.origin = {1, 2, 3};
  data.plane.x = {0, 1, 0};
  data.plane.y = {0, 0, 1};
  data.plane.n = {1, 0, 0};
  // The point holds values that a number writer easily spoils: a fraction with no exact binary
  // form, a negative zero and a large power of ten.
  data.attach = ref(7, false, "7:f#2", {0.1, -0.0, 1e20}, {1, 0, 0});
  data.shapes = {shape(1, nv::kRectangle, {{0.5, -1}}, 10, -20.25, 0, false),
                 shape(2, nv::kCircle, {{3, 4}}, 0, 0, 3.5, false),
                 shape(3, nv::kPolyline, {{0, 0}, {1e-7, 2}, {3, 0.30000000000000004}}, 0, 0, 0, true),
                 shape(4, nv::kArc, {{0, 0}, {2, 0}, {1, 1}}, 1, 2, 3, false)};
  sketch.sketch = data;
  steps.push_back(sketch);

  Feature push;
  push.id = 2;
  push.kind = nv::kPushPull;
  push.suppressed = true;
  // The name needs every sort of string handling: quotes, a backslash, a two-byte UTF-8 letter, a
  // tab and a control byte. The literal is split after \x9F because the following "e" is a hex
  // digit and would otherwise be taken into the escape.
  push.profile = ref(1, true, "1:R:0 \"q\" \\ Ma\xC3\x9F" "e\t\x01", {1, 2, 3}, {0, 0, 1});
  push.distance = -12.5;
  push.op = nv::kCut;
  steps.push_back(push);

  const int kinds[] = {nv::kFillet, nv::kBevel, nv::kShell};
  for (int i = 0; i < 3; ++i) {
    Feature f;
    f.id = 3 + i;
    f.kind = kinds[i];
    f.distance = 1.5 + i;
    // The second reference has an empty name, so the layout of an empty string is covered too.
    f.refs = {ref(2, false, "2:e|2:f", {1, 1, 0}, {0, 0, 0}), ref(2, false, "", {-1, 0, 0}, {0, 1, 0})};
    steps.push_back(f);
  }

  Feature loft;
  loft.id = 6;
  loft.kind = nv::kLoft;
  loft.profile = ref(1, true, "a", {0, 0, 0}, {0, 0, 1});
  loft.profile2 = ref(5, false, "b", {0, 0, 9}, {0, 0, -1});
  loft.op = nv::kNewBody;
  steps.push_back(loft);

  Feature move;
  move.id = 7;
  move.kind = nv::kMove;
  move.target = 2;
  move.targetIsSketch = true;
  move.translate = {10, -5, 0.25};
  move.axisPoint = {1, 1, 1};
  move.axisDir = {0, 1, 0};
  move.angle = 90;
  move.op = nv::kJoin;
  steps.push_back(move);

  Feature del;
  del.id = 8;
  del.kind = nv::kDeleteBody;
  del.target = 3;
  steps.push_back(del);
  return steps;
}

// The outputs of one load. They start at values that no test expects back, so an output that
// loading failed to set shows up as -99 or as a set still holding -1.
struct Loaded {
  int nextId = -99;
  std::vector<Feature> features;
  std::set<int> bodies{-1};
  std::set<int> sketches{-1};
};

Loaded load(const std::string& text) {
  Loaded l;
  nv::loadModel(text, l.nextId, l.features, &l.bodies, &l.sketches);
  return l;
}

// Returns the message of the refusal, or an empty string if the text was accepted. Other exception
// types pass through and fail the test.
std::string loadError(const std::string& text) {
  try {
    load(text);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

std::string resave(const Loaded& l) { return nv::saveModel(l.nextId, l.features, l.bodies, l.sketches); }

// A one-step file whose step object holds `members` (JSON text).
std::string oneStep(const std::string& members) { return "{\"features\":[{" + members + "}]}"; }

TEST(ModelFile, WritesEveryFieldInTheFixedLayout) {
  const std::string golden = dataFile("every_field.norvale");
  EXPECT_EQ(nv::saveModel(42, everyFieldSteps(), {2, 5}, {1}), golden);
  // The file ends with its closing brace and no newline. The prefix test depends on this: with a
  // final newline, the longest proper prefix would still be complete JSON.
  EXPECT_NE(golden.back(), '\n');
}

TEST(ModelFile, ReadsEveryFieldBackByteForByte) {
  const std::string golden = dataFile("every_field.norvale");
  const Loaded l = load(golden);
  EXPECT_EQ(l.nextId, 42);
  EXPECT_EQ(l.bodies, (std::set<int>{2, 5}));
  EXPECT_EQ(l.sketches, (std::set<int>{1}));
  ASSERT_EQ(l.features.size(), 8u);
  EXPECT_EQ(l.features[1].profile->name, everyFieldSteps()[1].profile->name);
  // Negative zero compares equal to zero, so only the sign bit shows that it survived.
  EXPECT_TRUE(std::signbit(l.features[0].sketch->attach->point.y));
  EXPECT_EQ(resave(l), golden);
}

TEST(ModelFile, EveryProperPrefixOfAFileIsRefusedWhole) {
  const std::string golden = dataFile("every_field.norvale");
  for (size_t n = 0; n < golden.size(); ++n) {
    const std::string error = loadError(golden.substr(0, n));
    // rfind with position 0 matches only at the start of the message, which leaves the byte number
    // free to differ between prefixes. The loop begins with the empty text.
    ASSERT_EQ(error.rfind("The file is not a Norvale model (bad JSON near byte ", 0), 0u) << "prefix " << n;
  }
}

TEST(ModelFile, RefusesFilesThatAreNotModels) {
  // The opening text is 13 bytes long and already uses two levels, the object and the array. The
  // first bracket past the limit is therefore at byte 13 + kJsonMaxDepth - 2; were the limit 100,
  // that would be byte 111.
  const std::string deep = "{\"features\":[" + std::string(1000, '[') + std::string(1000, ']') + "]}";
  // The first four texts are valid JSON of the wrong shape and get the plain message. The others
  // break the syntax and name the zero-based byte where reading stopped: in the trailing text case
  // the object fills bytes 0 to 14, a space follows, and the x is byte 16.
  const struct {
    const char* what;
    std::string text;
    std::string error;
  } cases[] = {
      {"empty object", "{}", kNotAModel},
      {"array", "[{\"features\":[]}]", kNotAModel},
      {"features object", "{\"features\":{}}", kNotAModel},
      {"features text", "{\"features\":\"x\"}", kNotAModel},
      {"byte-order mark", "\xEF\xBB\xBF{\"features\":[]}", "The file is not a Norvale model (bad JSON near byte 0)."},
      {"bad UTF-8 outside a string", "{\"features\":[\xC3]}", "The file is not a Norvale model (bad JSON near byte 13)."},
      {"trailing text", "{\"features\":[]} x", "The file is not a Norvale model (bad JSON near byte 16)."},
      {"deep nesting", deep,
       "The file is not a Norvale model (bad JSON near byte " + std::to_string(13 + nv::kJsonMaxDepth - 2) + ")."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A refused file leaves every output as it was.
    int nextId = 17;
    std::vector<Feature> features = everyFieldSteps();
    std::set<int> bodies{4}, sketches{6};
    // Comparing saved text covers the next id, the steps and both hidden sets in one check.
    const std::string before = nv::saveModel(nextId, features, bodies, sketches);
    try {
      nv::loadModel(c.text, nextId, features, &bodies, &sketches);
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), c.error);
    }
    EXPECT_EQ(nv::saveModel(nextId, features, bodies, sketches), before);
  }
}

TEST(ModelFile, MinimalFileGivesDefaultsAndEmptiesHiddenSets) {
  // With no "hidden" key both sets are still cleared, so the -1 that the helper put in them must
  // be gone.
  const Loaded l = load("{\"features\":[]}");
  EXPECT_EQ(l.nextId, 1);
  EXPECT_TRUE(l.features.empty());
  EXPECT_TRUE(l.bodies.empty());
  EXPECT_TRUE(l.sketches.empty());

  // A null set pointer leaves that set alone.
  int nextId = 0;
  std::vector<Feature> features;
  std::set<int> bodies{9};
  // The null stands for the hidden bodies, and the set named bodies is passed in the place of the
  // hidden sketches. It therefore ends as {2}, with the old 9 removed.
  nv::loadModel("{\"features\":[],\"hidden\":{\"bodies\":[1],\"sketches\":[2]}}", nextId, features, nullptr,
                &bodies);
  EXPECT_EQ(bodies, std::set<int>{2});
}

TEST(ModelFile, StepKeysOfTheWrongKindTakeTheirDefaults) {
  // The bare 5 is not an object, yet it still yields a step with default values. Elements are not
  // dropped, so two steps are expected.
  const Loaded l = load(
      "{\"features\":[5, {\"id\":\"3\",\"type\":7,\"suppressed\":1,\"distance\":\"2\",\"op\":true,"
      "\"refs\":{},\"target\":null,\"targetIsSketch\":\"true\",\"translate\":[1,2],"
      "\"axisPoint\":[1,2,3,4],\"axisDir\":{},\"angle\":[],\"sketch\":[],\"profile\":\"x\",\"profile2\":3}]}");
  ASSERT_EQ(l.features.size(), 2u);
  const Feature def;
  EXPECT_EQ(nv::saveModel(1, {def, def}, {}, {}), resave(l));
}

TEST(ModelFile, ReadsNamesByExactText) {
  // A shapeKind of -1 means the case has no shape to check. Names are case-sensitive, so "Sketch"
  // and "Join" are unknown and fall back to kSketch and kAuto. A shape kind that is missing or not
  // text gives a polyline, but unknown text such as "square" gives a rectangle. The single empty
  // point keeps the shape from being dropped.
  const struct {
    std::string members;
    int kind, op, shapeKind;
  } cases[] = {
      {"\"type\":\"Sketch\",\"op\":\"Join\"", nv::kSketch, nv::kAuto, -1},
      {"\"type\":\"deleteBody\",\"op\":\"cut\"", nv::kDeleteBody, nv::kCut, -1},
      {"\"sketch\":{\"shapes\":[{\"kind\":1,\"pts\":[{}]}]}", nv::kSketch, nv::kAuto, nv::kPolyline},
      {"\"sketch\":{\"shapes\":[{\"kind\":\"square\",\"pts\":[{}]}]}", nv::kSketch, nv::kAuto, nv::kRectangle},
      {"\"sketch\":{\"shapes\":[{\"pts\":[{}]}]}", nv::kSketch, nv::kAuto, nv::kPolyline},
      {"\"sketch\":{\"shapes\":[{\"kind\":\"circle\",\"pts\":[{}]}]}", nv::kSketch, nv::kAuto, nv::kCircle},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.members);
    const Loaded l = load(oneStep(c.members));
    ASSERT_EQ(l.features.size(), 1u);
    EXPECT_EQ(l.features[0].kind, c.kind);
    EXPECT_EQ(l.features[0].op, c.op);
    if (c.shapeKind >= 0) {
      ASSERT_EQ(l.features[0].sketch->shapes.size(), 1u);
      EXPECT_EQ(l.features[0].sketch->shapes[0].kind, c.shapeKind);
    }
  }
}

TEST(ModelFile, DropsShapesWithoutEnoughPoints) {
  // A polyline with no points and an arc with two are dropped, while an arc with three stays.
  // Point elements that are not objects still count, so [7,8] makes a polyline of two points.
  const Loaded l = load(oneStep(
      "\"sketch\":{\"plane\":5,\"shapes\":["
      "{\"id\":1,\"kind\":\"poly\",\"pts\":[]},"
      "{\"id\":2,\"kind\":\"arc\",\"pts\":[{},{}]},"
      "{\"id\":3,\"kind\":\"rect\",\"pts\":[{\"x\":1,\"y\":\"2\"}]},"
      "{\"id\":4,\"kind\":\"poly\",\"pts\":[7,8]},"
      "{\"id\":5,\"kind\":\"arc\",\"pts\":[{},{},{}]}]}"));
  ASSERT_TRUE(l.features[0].sketch.has_value());
  const auto& shapes = l.features[0].sketch->shapes;
  ASSERT_EQ(shapes.size(), 3u);
  EXPECT_EQ(shapes[0].id, 3);
  EXPECT_EQ(shapes[0].pts[0].x, 1);
  EXPECT_EQ(shapes[0].pts[0].y, 0);
  EXPECT_EQ(shapes[1].id, 4);
  EXPECT_EQ(shapes[1].pts.size(), 2u);
  EXPECT_EQ(shapes[2].id, 5);
  // A plane that is not an object leaves the default plane, whose normal is +Z.
  EXPECT_EQ(l.features[0].sketch->plane.n.z, 1);
}

TEST(ModelFile, ReadsVectorsOnlyFromThreeElementArrays) {
  // A wrong length rejects the whole array: origin and y keep their defaults. With three elements,
  // those that are not numbers read as 0, so x becomes (0, 0, 3).
  const Loaded l = load(oneStep(
      "\"sketch\":{\"plane\":{\"origin\":[1,2],\"x\":[\"a\",true,3],\"y\":[1,2,3,4],\"n\":[0,1,0]}}"));
  const nv::Plane& p = l.features[0].sketch->plane;
  EXPECT_EQ(p.origin, (V3{0, 0, 0}));
  EXPECT_EQ(p.x, (V3{0, 0, 3}));
  EXPECT_EQ(p.y, (V3{0, 1, 0}));
  EXPECT_EQ(p.n, (V3{0, 1, 0}));
}

TEST(ModelFile, NumbersThatAreNotFiniteOrTooLargeNeverReachTheModel) {
  // Integers are cut toward zero, 7.9 to 7 and -2.5 to -2, and clamped to the int range.
  // 4294967296 is 2^32, which would wrap to 0 in a 32-bit cast but must give INT_MAX. 1e999
  // overflows a double and counts as a missing value, as do the nan and inf spellings, which do
  // not make the file unreadable. One nan inside axisDir brings back the whole default vector.
  const struct {
    const char* what;
    std::string text;
    int nextId, id, target;
    double distance, angle;
    V3 axisDir;
  } cases[] = {
      {"plain", "{\"nextId\":7.9,\"features\":[{\"id\":-2.5,\"target\":3,\"distance\":1.5}]}", 7, -2, 3, 1.5, 0,
       {0, 0, 1}},
      {"text", "{\"nextId\":\"5\",\"features\":[{}]}", 1, 0, 0, 0, 0, {0, 0, 1}},
      {"huge", "{\"nextId\":1e300,\"features\":[{\"id\":-1e300,\"target\":4294967296,\"distance\":1e300}]}",
       INT_MAX, INT_MIN, INT_MAX, 1e300, 0, {0, 0, 1}},
      {"overflowing", "{\"nextId\":1e999,\"features\":[{\"id\":-1e999,\"distance\":1e999,\"angle\":-1e999}]}",
       1, 0, 0, 0, 0, {0, 0, 1}},
      {"nan and inf",
       "{\"nextId\":nan,\"features\":[{\"id\":inf,\"target\":-nan,\"distance\":NaN,\"angle\":infinity,"
       "\"axisDir\":[1,nan,0]}]}",
       1, 0, 0, 0, 0, {0, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Loaded l = load(c.text);
    EXPECT_EQ(l.nextId, c.nextId);
    ASSERT_EQ(l.features.size(), 1u);
    EXPECT_EQ(l.features[0].id, c.id);
    EXPECT_EQ(l.features[0].target, c.target);
    EXPECT_EQ(l.features[0].distance, c.distance);
    EXPECT_EQ(l.features[0].angle, c.angle);
    EXPECT_EQ(l.features[0].axisDir, c.axisDir);
  }
  const Loaded l = load(
      "{\"features\":[],\"hidden\":{\"bodies\":[3,\"a\",2.9,3,nan,1e300,-inf],\"sketches\":[{}]}}");
  // Text, nan and -inf are skipped, 2.9 becomes 2, the repeated 3 merges in the set and 1e300 is
  // clamped.
  EXPECT_EQ(l.bodies, (std::set<int>{2, 3, INT_MAX}));
  EXPECT_TRUE(l.sketches.empty());
}

TEST(ModelFile, RefsReadEveryElementWithDefaults) {
  const Loaded l = load(oneStep("\"refs\":[3, {\"owner\":4,\"sketch\":true,\"name\":5}]"));
  ASSERT_EQ(l.features[0].refs.size(), 2u);
  EXPECT_EQ(l.features[0].refs[0].owner, 0);
  EXPECT_EQ(l.features[0].refs[1].owner, 4);
  EXPECT_TRUE(l.features[0].refs[1].sketch);
  EXPECT_EQ(l.features[0].refs[1].name, "");
}

TEST(ModelFile, KeepsBytesOfNamesThatAreNotUtf8) {
  // Names are bytes to the file: they come back as they went in.
  const std::string name = "f\xFF\xC3(\x80";
  const std::string text = oneStep("\"profile\":{\"name\":\"" + name + "\"}");
  const Loaded l = load(text);
  EXPECT_EQ(l.features[0].profile->name, name);
  EXPECT_EQ(load(resave(l)).features[0].profile->name, name);
}

TEST(ModelFile, WritesHiddenSetsOnlyWhenAnyIdIsHidden) {
  Feature f;
  f.id = 3;
  const std::string none = nv::saveModel(4, {f}, {}, {});
  EXPECT_EQ(none.find("\"hidden\""), std::string::npos);
  // An empty array is written with a blank line between its brackets, and that is part of the
  // fixed layout.
  EXPECT_NE(none.find("\"refs\" : [\n\n      ]"), std::string::npos);

  const std::string sketchOnly = nv::saveModel(4, {f}, {}, {3});
  // Once one set has an id, both are written, the empty one included.
  EXPECT_NE(sketchOnly.find("\"hidden\" : {\n    \"bodies\" : [\n\n    ],\n    \"sketches\" : [\n      3\n    ]\n  }"),
            std::string::npos);
}

TEST(ModelFile, NumbersWithoutAFormAreSavedAsNoValue) {
  // The reader then takes the key's default, as for any other missing value.
  Feature f;
  f.distance = std::nan("");
  f.angle = HUGE_VAL;
  f.translate = {1, -HUGE_VAL, 2};
  // JSON has no form for nan or infinity, so they are written as null and the file stays readable.
  const std::string text = nv::saveModel(2, {f}, {}, {});
  EXPECT_NE(text.find("\"distance\" : null"), std::string::npos);
  EXPECT_NE(text.find("\"angle\" : null"), std::string::npos);
  const Loaded l = load(text);
  EXPECT_EQ(l.features[0].distance, 0);
  EXPECT_EQ(l.features[0].angle, 0);
  // A vector element that is not a number reads as 0.
  EXPECT_EQ(l.features[0].translate, (V3{1, 0, 2}));
}

}  // namespace
