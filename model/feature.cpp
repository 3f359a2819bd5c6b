/*
 * Compares history steps field by field and produces the text shown for them. One recursive
 * comparer walks a step down through its sketch, shapes and references to single numbers, and the
 * number test is passed in as a type. It is instantiated twice: ordinary equality backs the ==
 * operators, bit equality backs buildsAlike, so both cover the same fields. The label functions
 * choose their text by kind or mode and give an empty string for unknown values.
 */
#include "model/feature.h"

#include "model/number_text.h"

#include <algorithm>
#include <cstring>

namespace nv {

namespace {

// The one list of the records' fields, compared with `Same` for numbers and
// by value for everything else; optionals and vectors element by element.
template <typename Same>
struct FieldsAlike {
  Same same;

  bool operator()(V3 a, V3 b) const { return same(a.x, b.x) && same(a.y, b.y) && same(a.z, b.z); }
  bool operator()(const Plane& a, const Plane& b) const {
    return (*this)(a.origin, b.origin) && (*this)(a.x, b.x) && (*this)(a.y, b.y) &&
           (*this)(a.n, b.n);
  }
  bool operator()(const P2& a, const P2& b) const { return same(a.x, b.x) && same(a.y, b.y); }
  bool operator()(const Shape2D& a, const Shape2D& b) const {
    return a.id == b.id && a.kind == b.kind && (*this)(a.pts, b.pts) && same(a.w, b.w) &&
           same(a.h, b.h) && same(a.r, b.r) && a.closed == b.closed;
  }
  bool operator()(const ShapeRef& a, const ShapeRef& b) const {
    return a.owner == b.owner && a.sketch == b.sketch && a.name == b.name &&
           (*this)(a.point, b.point) && (*this)(a.normal, b.normal);
  }
  bool operator()(const Sketch& a, const Sketch& b) const {
    return (*this)(a.plane, b.plane) && (*this)(a.attach, b.attach) && (*this)(a.shapes, b.shapes);
  }
  // A field added to the record must be added here too, or both == and buildsAlike will miss a
  // change to it.
  bool operator()(const Feature& a, const Feature& b) const {
    return a.id == b.id && a.kind == b.kind && a.suppressed == b.suppressed &&
           (*this)(a.sketch, b.sketch) && (*this)(a.profile, b.profile) &&
           (*this)(a.profile2, b.profile2) && same(a.distance, b.distance) && a.op == b.op &&
           (*this)(a.refs, b.refs) && a.target == b.target &&
           a.targetIsSketch == b.targetIsSketch && (*this)(a.translate, b.translate) &&
           (*this)(a.axisPoint, b.axisPoint) && (*this)(a.axisDir, b.axisDir) &&
           same(a.angle, b.angle);
  }
  template <typename T>
  bool operator()(const std::optional<T>& a, const std::optional<T>& b) const {
    // The first test settles the case where only one side is set; after it, an empty `a` means
    // both are empty, so neither is dereferenced.
    return a.has_value() == b.has_value() && (!a || (*this)(*a, *b));
  }
  template <typename T>
  bool operator()(const std::vector<T>& a, const std::vector<T>& b) const {
    // Passing both end iterators makes vectors of different lengths unequal instead of reading
    // past the shorter one. The comparer itself serves as the predicate, so elements recurse
    // through the overloads above.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), *this);
  }
};

struct ExactValue {
  // A step holding a NaN is thus not equal even to itself under ==.
  bool operator()(double a, double b) const { return a == b; }
};
struct SameBits {
  bool operator()(double a, double b) const { return std::memcmp(&a, &b, sizeof a) == 0; }
};

constexpr FieldsAlike<ExactValue> equalFields{};
constexpr FieldsAlike<SameBits> sameBitFields{};

}  // namespace

bool operator==(const P2& a, const P2& b) { return equalFields(a, b); }
bool operator==(const Shape2D& a, const Shape2D& b) { return equalFields(a, b); }
bool operator==(const ShapeRef& a, const ShapeRef& b) { return equalFields(a, b); }
bool operator==(const Sketch& a, const Sketch& b) { return equalFields(a, b); }
bool Feature::operator==(const Feature& o) const { return equalFields(*this, o); }

bool buildsAlike(const Feature& a, const Feature& b) { return sameBitFields(a, b); }

const char* opName(int op) {
  switch (op) {
    case kAuto: return "Automatic";
    case kNewBody: return "New body";
    case kJoin: return "Join";
    case kCut: return "Cut";
    default: return "";
  }
}

std::string featureLabel(const Feature& f) {
  switch (f.kind) {
    case kSketch: return "Sketch";
    case kPushPull: return "Push/Pull " + formatNumber(f.distance) + " mm";
    case kFillet: return "Fillet " + formatNumber(f.distance) + " mm";
    case kBevel: return "Bevel " + formatNumber(f.distance) + " mm";
    case kShell: return "Shell " + formatNumber(f.distance) + " mm";
    case kLoft: return "Loft";
    // The angle alone decides the wording: a step that has both an angle and a translation shows
    // only the angle, and -0 counts as no rotation.
    case kMove:
      // A NaN angle compares unequal to zero, so it reads as a rotation.
      if (f.angle != 0) return "Rotate " + formatNumber(f.angle) + "\u00b0";
      return "Move " + formatLength(length(f.translate));
    case kDeleteBody: return "Delete body";
    default: return "";
  }
}

}  // namespace nv
