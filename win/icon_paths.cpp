/*
 * Turns SVG path text into absolute moves, lines, cubics and closes in one left-to-right pass.
 * parseSvgPath hands the text to a PathParser, whose run() picks the command letter while step()
 * reads that command's numbers through readPathNumber and appends the result through emit().
 * Geometry is worked out in double and narrowed to float in emit(), which also moves the current
 * point that the next relative command builds on. A failed read or emit travels up as false to
 * run(), which stops and returns what it has gathered. addRectPath works apart from the parser, on
 * a list the caller owns.
 */
#include "win/icon_paths.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <initializer_list>

namespace win {

namespace {

constexpr double kPi = 3.14159265358979323846;

bool isSeparator(char c) { return c == ' ' || c == ',' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool startsNumber(char c) { return isDigit(c) || c == '+' || c == '-' || c == '.'; }
// Asked before a double is narrowed, since converting one beyond the float range is undefined. NaN
// fails the comparison, so it is refused too.
bool fitsFloat(double v) { return std::fabs(v) <= FLT_MAX; }

void skipSeparators(std::string_view text, std::size_t& pos) {
  while (pos < text.size() && isSeparator(text[pos])) ++pos;
}

// Commands that read numbers; after any other one a number is malformed.
bool takesNumbers(char command) {
  switch (command) {
    case 'M': case 'm': case 'L': case 'l': case 'H': case 'h': case 'V': case 'v':
    case 'C': case 'c': case 'S': case 's': case 'Q': case 'q': case 'T': case 't':
    case 'A': case 'a':
      return true;
    default:
      return false;
  }
}

struct Vec {
  double x = 0;
  double y = 0;
};

Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(double s, Vec a) { return {s * a.x, s * a.y}; }

// The walk over the path data: the current point, the subpath start and the
// control points that S and T reflect.
class PathParser {
 public:
  explicit PathParser(std::string_view text) : text_(text) {}

  std::vector<PathCmd> run() {
    for (;;) {
      skipSeparators(text_, pos_);
      if (pos_ >= text_.size()) break;
      const char c = text_[pos_];
      if (isLetter(c)) {
        // The letter stays in force, so further number groups repeat the command without naming it
        // again.
        command_ = c;
        ++pos_;
      } else if (!startsNumber(c)) {
        // Skipping here guarantees progress, as readPathNumber does not move past a stray
        // character: "L5 #" gives a line to (5, 0), then the '#' is dropped here.
        ++pos_;
        continue;
      } else if (!takesNumbers(command_)) {
        break;
      }
      if (!step()) break;
    }
    return std::move(cmds_);
  }

 private:
  // Runs the current command once; false ends the parse.
  bool step() {
    const bool relative = command_ >= 'a';
    const Vec o = relative ? current_ : Vec{};
    bool cubic = false;
    bool quad = false;
    float v[6];
    // Clearing bit 0x20 folds lower case onto upper case, so both forms share a case and differ
    // only in the origin o.
    switch (command_ & ~0x20) {
      case 'M':
        if (!numbers(v, 2) || !emit('M', {o + Vec{v[0], v[1]}})) return false;
        start_ = current_;
        // Further pairs after a move are lines: from (0, 0), "m1 1 2 0" gives M (1, 1), then L (3,
        // 1).
        command_ = relative ? 'l' : 'L';
        break;
      case 'L':
        if (!numbers(v, 2) || !emit('L', {o + Vec{v[0], v[1]}})) return false;
        break;
      case 'H':
        if (!numbers(v, 1) || !emit('L', {{o.x + v[0], current_.y}})) return false;
        break;
      case 'V':
        if (!numbers(v, 1) || !emit('L', {{current_.x, o.y + v[0]}})) return false;
        break;
      case 'C': {
        if (!numbers(v, 6)) return false;
        const Vec second = o + Vec{v[2], v[3]};
        if (!emit('C', {o + Vec{v[0], v[1]}, second, o + Vec{v[4], v[5]}})) return false;
        cubicControl_ = second;
        cubic = true;
        break;
      }
      case 'S': {
        if (!numbers(v, 4)) return false;
        // Mirrors the last control point through the current point: at (10, 10) with control (8,
        // 6) it gives (12, 14). With no cubic just before, the control falls on the current point.
        const Vec first = afterCubic_ ? 2 * current_ - cubicControl_ : current_;
        const Vec second = o + Vec{v[0], v[1]};
        if (!emit('C', {first, second, o + Vec{v[2], v[3]}})) return false;
        cubicControl_ = second;
        cubic = true;
        break;
      }
      case 'Q':
        if (!numbers(v, 4) || !quadTo(o + Vec{v[0], v[1]}, o + Vec{v[2], v[3]})) return false;
        quad = true;
        break;
      case 'T': {
        if (!numbers(v, 2)) return false;
        const Vec control = afterQuad_ ? 2 * current_ - quadControl_ : current_;
        if (!quadTo(control, o + Vec{v[0], v[1]})) return false;
        quad = true;
        break;
      }
      case 'A': {
        bool large = false;
        bool sweep = false;
        // Flags are read as single characters because they may be packed: in "a5 5 0 0110 0" they
        // are 0 and 1, and the end is (10, 0).
        if (!numbers(v, 3) || !flag(large) || !flag(sweep) || !numbers(v + 3, 2)) return false;
        const Vec end = o + Vec{v[3], v[4]};
        if (!fitsFloat(end.x) || !fitsFloat(end.y)) return false;
        // Compared as floats because the current point was stored as one. A zero radius or an arc
        // that goes nowhere would divide by zero in arcTo, so it becomes a line.
        const bool moves = float(end.x) != float(current_.x) || float(end.y) != float(current_.y);
        if (v[0] != 0 && v[1] != 0 && moves) {
          if (!arcTo(v[0], v[1], v[2], large, sweep, end)) return false;
        } else if (!emit('L', {end})) {
          return false;
        }
        break;
      }
      case 'Z':
        if (!emit('Z', {})) return false;
        // emit() leaves the current point alone when given no points, so the return to the
        // subpath's start is made here; a relative command after the close counts from there.
        current_ = start_;
        break;
      default:
        break;
    }
    // Updated only after the command has used the old values. Any other command in between, even
    // an unknown letter, clears them and so ends the reflection.
    afterCubic_ = cubic;
    afterQuad_ = quad;
    return true;
  }

  bool numbers(float* out, int count) {
    for (int i = 0; i < count; ++i) {
      const std::optional<float> v = readPathNumber(text_, pos_);
      if (!v) return false;
      out[i] = *v;
    }
    return true;
  }

  // An arc flag is one character; "1" is set, anything else is not.
  bool flag(bool& out) {
    skipSeparators(text_, pos_);
    if (pos_ >= text_.size()) return false;
    out = text_[pos_++] == '1';
    return true;
  }

  // Appends one command whose last point becomes the current point; false
  // when a point leaves the float range or the list is full.
  bool emit(char op, std::initializer_list<Vec> points) {
    if (cmds_.size() >= kMaxPathCommands) return false;
    PathCmd cmd;
    cmd.op = op;
    PathPoint* slots[] = {&cmd.p1, &cmd.p2, &cmd.p3};
    std::size_t i = 0;
    for (const Vec& p : points) {
      if (!fitsFloat(p.x) || !fitsFloat(p.y)) return false;
      *slots[i++] = {float(p.x), float(p.y)};
    }
    // Taken back from the stored floats, so later relative commands start from exactly the point
    // that was emitted, not from an unrounded one.
    if (i > 0) current_ = {slots[i - 1]->x, slots[i - 1]->y};
    cmds_.push_back(cmd);
    return true;
  }

  // Raises a quadratic to a cubic: each control lies two thirds of the way from its end to the
  // quadratic control. From (0, 0) by (3, 3) to (6, 0), they are (2, 2) and (4, 2). T reflects the
  // quadratic control, so that one is kept.
  bool quadTo(Vec control, Vec end) {
    const Vec c = current_;
    if (!emit('C', {c + (2.0 / 3.0) * (control - c), end + (2.0 / 3.0) * (control - end), end})) {
      return false;
    }
    quadControl_ = control;
    return true;
  }

  // The centre form of an elliptical arc, emitted as cubic pieces of at most
  // 90 degrees; the last piece ends exactly at the given end point.
  bool arcTo(double rx, double ry, double degrees, bool large, bool sweep, Vec end) {
    const Vec c = current_;
    const double phi = degrees * kPi / 180;
    const double cs = std::cos(phi);
    const double sn = std::sin(phi);
    const Vec half = 0.5 * (c - end);
    const double x1 = cs * half.x + sn * half.y;
    const double y1 = -sn * half.x + cs * half.y;
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    // Above 1 the radii are too small to reach both ends and are enlarged just enough: radius 1
    // with ends 4 apart gives lambda 4, hence radius 2.
    const double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
    if (lambda > 1) {
      rx *= std::sqrt(lambda);
      ry *= std::sqrt(lambda);
    }
    const double rx2 = rx * rx;
    const double ry2 = ry * ry;
    const double num = rx2 * ry2 - rx2 * y1 * y1 - ry2 * x1 * x1;
    const double den = rx2 * y1 * y1 + ry2 * x1 * x1;
    // After such scaling num should be zero, but rounding can push it below; the clamp keeps the
    // square root from giving NaN.
    double k = std::sqrt(std::max(0.0, num / den));
    // Two ellipses fit the same ends and radii; the sign of k picks the centre that matches both
    // flags.
    if (large == sweep) k = -k;
    const double cxr = k * rx * y1 / ry;
    const double cyr = -k * ry * x1 / rx;
    const Vec centre = Vec{cs * cxr - sn * cyr, sn * cxr + cs * cyr} + 0.5 * (c + end);
    const double ux = (x1 - cxr) / rx;
    const double uy = (y1 - cyr) / ry;
    const double vx = (-x1 - cxr) / rx;
    const double vy = (-y1 - cyr) / ry;
    double a = std::atan2(uy, ux);
    double sweepAngle = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    // atan2 gives the shorter turn, which may run against the sweep flag. A full turn corrects it:
    // -90 degrees with sweep set becomes 270, drawn in three pieces.
    if (!sweep && sweepAngle > 0) sweepAngle -= 2 * kPi;
    if (sweep && sweepAngle < 0) sweepAngle += 2 * kPi;
    if (!std::isfinite(a) || !std::isfinite(sweepAngle)) return false;

    // A sweep of exactly a quarter turn may come out a hair above it.
    const int pieces = std::max(1, int(std::ceil(std::fabs(sweepAngle) / (kPi / 2) - 1e-9)));
    const double delta = sweepAngle / pieces;
    // Handle length relative to the tangent, about 0.5523 for a quarter turn. It is negative when
    // delta is, which keeps the handles pointing along the direction of travel.
    const double t = 4.0 / 3.0 * std::tan(delta / 4);
    const auto point = [&](double angle) {
      const double px = rx * std::cos(angle);
      const double py = ry * std::sin(angle);
      return centre + Vec{cs * px - sn * py, sn * px + cs * py};
    };
    const auto tangent = [&](double angle) {
      const double dx = -rx * std::sin(angle);
      const double dy = ry * std::cos(angle);
      return Vec{cs * dx - sn * dy, sn * dx + cs * dy};
    };
    for (int i = 0; i < pieces; ++i) {
      const double b = a + delta;
      const Vec from = point(a);
      const Vec to = point(b);
      const Vec pieceEnd = i + 1 == pieces ? end : to;
      if (!emit('C', {from + t * tangent(a), to - t * tangent(b), pieceEnd})) return false;
      a = b;
    }
    return true;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  // Zero until the first letter, so data that starts with a number ends the parse with an empty
  // list.
  char command_ = 0;
  std::vector<PathCmd> cmds_;
  Vec current_;
  Vec start_;
  // Meaningful only while afterCubic_ is set, as quadControl_ is only while afterQuad_ is.
  Vec cubicControl_;
  Vec quadControl_;
  bool afterCubic_ = false;
  bool afterQuad_ = false;
};

}  // namespace

std::optional<float> readPathNumber(std::string_view text, std::size_t& pos) {
  skipSeparators(text, pos);
  if (pos >= text.size()) return std::nullopt;
  const std::size_t begin = pos;
  if (text[pos] == '+' || text[pos] == '-') ++pos;
  bool dot = false;
  while (pos < text.size()) {
    const char c = text[pos];
    if (isDigit(c)) {
      ++pos;
    } else if (c == '.' && !dot) {
      dot = true;
      ++pos;
    } else if ((c == 'e' || c == 'E') && pos + 1 < text.size()) {
      // The letter is consumed even if no digits follow: "2em" reads 2 and leaves pos at the 'm'.
      ++pos;
      if (text[pos] == '+' || text[pos] == '-') ++pos;
      while (pos < text.size() && isDigit(text[pos])) ++pos;
      break;
    } else {
      break;
    }
  }
  // from_chars rather than strtod: the number format must not follow the
  // user's locale, and it takes no leading '+'.
  const char* first = text.data() + begin;
  const char* last = text.data() + pos;
  if (first != last && *first == '+') ++first;
  double value = 0;
  const std::from_chars_result r = std::from_chars(first, last, value);
  // Two limits apply: 1e999 is already refused by the conversion, while 1e39 fits a double but not
  // a float.
  if (r.ec == std::errc::result_out_of_range || !fitsFloat(value)) return std::nullopt;
  // A lone sign or dot also lands here as 0, but with pos already past it.
  if (r.ec != std::errc()) return 0.0f;
  return float(value);
}

std::vector<PathCmd> parseSvgPath(std::string_view data) { return PathParser(data).run(); }

// Appends five commands without checking kMaxPathCommands. Making just one of width and height
// negative reverses the direction of the outline, which matters to the winding rule where figures
// overlap.
void addRectPath(std::vector<PathCmd>& cmds, float x, float y, float width, float height) {
  const PathPoint corners[] = {{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}};
  for (std::size_t i = 0; i < 4; ++i) {
    PathCmd cmd;
    cmd.op = i == 0 ? 'M' : 'L';
    cmd.p1 = corners[i];
    cmds.push_back(cmd);
  }
  cmds.push_back(PathCmd{'Z', {}, {}, {}});
}

}  // namespace win
