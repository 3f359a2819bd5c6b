/*
 * Turns short path texts into commands with win::parseSvgPath and checks them, along with the
 * number reader and the rectangle helper used beside it. Most cases pass the result through
 * describe, so a whole command list is compared as one line of text and a mismatch shows all of
 * it. Arc cases go through arcPieces and compare single points, because their control points are
 * not round numbers. The tests share no state; within a test, the pos given to win::readPathNumber
 * carries the reading place from call to call.
 */
#include "win/icon_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace {

using win::PathCmd;

// "M 1 2; C 3 4 5 6 7 8; Z": each command with the points it uses.
std::string describe(const std::vector<PathCmd>& cmds) {
  std::string out;
  // Long enough for the longest form: a float printed with %g takes at most 12 characters, as in
  // -1.17549e-38, so a cubic needs 1 + 6 * 13 = 79 and the terminator.
  char buffer[128];
  for (const PathCmd& c : cmds) {
    if (!out.empty()) out += "; ";
    if (c.op == 'C') {
      std::snprintf(buffer, sizeof buffer, "C %g %g %g %g %g %g", c.p1.x, c.p1.y, c.p2.x, c.p2.y,
                    c.p3.x, c.p3.y);
    } else if (c.op == 'Z') {
      std::snprintf(buffer, sizeof buffer, "Z");
    } else {
      // Moves and lines keep their single point in p1; p2 and p3 are not printed.
      std::snprintf(buffer, sizeof buffer, "%c %g %g", c.op, c.p1.x, c.p1.y);
    }
    out += buffer;
  }
  return out;
}

struct ParseCase {
  const char* data;
  const char* commands;
};

class ParseSvgPath : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseSvgPath, GivesAbsoluteCommands) {
  EXPECT_EQ(describe(win::parseSvgPath(GetParam().data)), GetParam().commands)
      << "data: " << GetParam().data;
}

// Worked cases: S after a curve mirrors the last control point, so (2, 1) about (3, 0) gives (4,
// -1). Q becomes a cubic with controls two thirds of the way to its own: (3, 3) gives (2, 2) and
// (4, 2). T mirrors (3, 3) about (6, 0) to (9, -3), giving (8, -2) and (10, -2); after a line it
// uses the current point instead. After z the current point is the figure's start, so "l0 5" from
// (1, 1) ends at (1, 6).
INSTANTIATE_TEST_SUITE_P(
    Commands, ParseSvgPath,
    testing::Values(
        ParseCase{"", ""},
        ParseCase{"M10 10 20 20", "M 10 10; L 20 20"},
        ParseCase{"m10 10 5 0", "M 10 10; L 15 10"},
        ParseCase{"M1,2\n3,4", "M 1 2; L 3 4"},
        ParseCase{"M1 2 h3 v4 H0 V0", "M 1 2; L 4 2; L 4 6; L 0 6; L 0 0"},
        ParseCase{"M1 1 c1 1 2 1 3 0", "M 1 1; C 2 2 3 2 4 1"},
        ParseCase{"M0 0 C1 1 2 1 3 0 S5 -1 6 0", "M 0 0; C 1 1 2 1 3 0; C 4 -1 5 -1 6 0"},
        ParseCase{"M0 0 S2 2 3 0", "M 0 0; C 0 0 2 2 3 0"},
        ParseCase{"M0 0 Q3 3 6 0", "M 0 0; C 2 2 4 2 6 0"},
        ParseCase{"M0 0 Q3 3 6 0 T12 0", "M 0 0; C 2 2 4 2 6 0; C 8 -2 10 -2 12 0"},
        ParseCase{"M0 0 L6 0 T12 0", "M 0 0; L 6 0; C 6 0 8 0 12 0"},
        ParseCase{"M1 1 l2 0 z l0 5", "M 1 1; L 3 1; Z; L 1 6"},
        ParseCase{"m1 1 1 1 z m2 2 1 0", "M 1 1; L 2 2; Z; M 3 3; L 4 3"},
        ParseCase{"M1.5.5", "M 1.5 0.5"},
        ParseCase{"M-5-3", "M -5 -3"},
        ParseCase{"M+.5-.5e1", "M 0.5 -5"},
        ParseCase{"M1e1 2E-1", "M 10 0.2"},
        // A tab is no separator: the number before it reads empty (0).
        ParseCase{"M1\t2 3", "M 1 0; L 2 3"},
        // Stray letters and characters are read past.
        ParseCase{"M1 2 X L3 4 # Z", "M 1 2; L 3 4; Z"},
        ParseCase{"M1 2e", "M 1 2"}));

// Malformed data ends the parse with the commands read before the fault.
INSTANTIATE_TEST_SUITE_P(
    MalformedData, ParseSvgPath,
    testing::Values(
        ParseCase{"M1 2 L3", "M 1 2"},
        ParseCase{"M1 2 C1 1 2", "M 1 2"},
        ParseCase{"M1 2 A5 5 0 1", "M 1 2"},
        ParseCase{"M1 2 Z 3 4 L5 6", "M 1 2; Z"},
        ParseCase{"10 20 L1 2", ""},
        ParseCase{"Y 1 2 L3 4", ""},
        ParseCase{"M1 2 L1e39 0", "M 1 2"},
        ParseCase{"M1 2 L1e999 0", "M 1 2"},
        ParseCase{"M3e38 0 l3e38 0", "M 3e+38 0"}));

TEST(ParseSvgPath, ArcLeavingTheFloatRangeEndsTheParse) {
  // The half circle over this chord bulges past the float range.
  const std::vector<PathCmd> cmds = win::parseSvgPath("M0 0 A1 1 0 0 1 3e38 3e38 L1 1");
  ASSERT_GE(cmds.size(), 1u);
  // Either the move alone or the move and one finite piece may remain. Were the parse to go on,
  // the trailing L would be the last command and fail the next check.
  ASSERT_LE(cmds.size(), 2u);
  EXPECT_EQ(cmds.back().op, cmds.size() == 1 ? 'M' : 'C');
}

TEST(ParseSvgPath, NeverReadsPastTheGivenText) {
  const std::string data = "M1 2 L3 45";
  // Seven characters are "M1 2 L3", a line without its y, so it is dropped. Nine end in the middle
  // of 45, and only the 4 may be read.
  EXPECT_EQ(describe(win::parseSvgPath(std::string_view(data).substr(0, 7))), "M 1 2");
  EXPECT_EQ(describe(win::parseSvgPath(std::string_view(data).substr(0, 9))), "M 1 2; L 3 4");
}

TEST(ParseSvgPath, HugeRepeatsStopAtTheCommandLimit) {
  std::string lines = "M0 0";
  std::string closes = "M0 0";
  // Both texts ask for the limit plus 11 commands, counting the first move. Number pairs repeat a
  // line without a letter, while z takes no numbers, so the two reach the limit by different
  // routes.
  for (std::size_t i = 0; i < win::kMaxPathCommands + 10; ++i) {
    lines += " 1 1";
    closes += "z";
  }
  EXPECT_EQ(win::parseSvgPath(lines).size(), win::kMaxPathCommands);
  EXPECT_EQ(win::parseSvgPath(closes).size(), win::kMaxPathCommands);
}

// Random text over the path alphabet always ends, with finite points only.
TEST(ParseSvgPath, RandomTextEndsWithFinitePoints) {
  const std::string alphabet = "MmLlHhVvCcSsQqTtAaZzX0123456789.-+eE ,\n\t";
  // Values near the float limit make relative sums overflow, 9e307 fits a double but not a float,
  // and the tiny ones are below the smallest normal float.
  const char* big[] = {"1e38", "-3.4e38", "1e-40", "9e307", "1e-44"};
  // The fixed seed and the plain remainders give the same texts on each run, so a failure can be
  // repeated.
  std::mt19937 random(15);
  for (int round = 0; round < 3000; ++round) {
    std::string data;
    const int length = int(random() % 80);
    for (int i = 0; i < length; ++i) {
      if (random() % 12 == 0) {
        data += big[random() % 5];
      } else {
        data += alphabet[random() % alphabet.size()];
      }
    }
    for (const PathCmd& c : win::parseSvgPath(data)) {
      // All three points are checked whatever the command, so the ones a command does not use must
      // be finite too.
      for (const win::PathPoint& p : {c.p1, c.p2, c.p3}) {
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << data;
      }
    }
  }
}

TEST(ReadPathNumber, SplitsPackedNumbersAndSkipsSeparators) {
  const struct {
    const char* text;
    std::vector<float> numbers;
    std::size_t end;
  } cases[] = {
      {"1.5.5", {1.5f, 0.5f}, 5},
      {"-5-3", {-5, -3}, 4},
      {" ,\n7 ,", {7}, 6},
      {"+4e+1", {40}, 5},
      {"2e", {2}, 1},
      {"", {}, 0},
  };
  for (const auto& c : cases) {
    std::size_t pos = 0;
    std::vector<float> read;
    for (;;) {
      const std::size_t before = pos;
      const std::optional<float> v = win::readPathNumber(c.text, pos);
      // Text that is no number reads as 0 without moving pos, so a value alone does not mean
      // progress; without the second test "2e" would loop forever at the e.
      if (!v || pos == before) break;
      read.push_back(*v);
    }
    EXPECT_EQ(read, c.numbers) << c.text;
    EXPECT_EQ(pos, c.end) << c.text;
  }
}

TEST(ReadPathNumber, EmptyNumberTextReadsZero) {
  std::size_t pos = 1;
  EXPECT_EQ(win::readPathNumber(" x", pos), 0.0f);
  EXPECT_EQ(pos, 1u);
  // Starts again from pos 1: the lone sign is consumed, the value stays zero.
  EXPECT_EQ(win::readPathNumber(" -x", pos), 0.0f);
  EXPECT_EQ(pos, 2u);
}

TEST(ReadPathNumber, OutOfRangeGivesNothing) {
  // 1e39 is past the float limit of about 3.4e38 but fits a double; 1e400 fits neither.
  for (const char* text : {"1e39", "-1e39", "1e400"}) {
    std::size_t pos = 0;
    EXPECT_FALSE(win::readPathNumber(text, pos)) << text;
  }
}

// Arcs: piece counts, exact end points, and the points between.
std::vector<PathCmd> arcPieces(const char* data) {
  std::vector<PathCmd> cmds = win::parseSvgPath(data);
  // The data must start with a valid move, since front and erase need at least one command.
  EXPECT_EQ(cmds.front().op, 'M') << data;
  cmds.erase(cmds.begin());
  for (const PathCmd& c : cmds) EXPECT_EQ(c.op, 'C') << data;
  return cmds;
}

TEST(ParseSvgPathArc, SplitsIntoPiecesOfAtMostAQuarterTurn) {
  const struct {
    const char* data;
    std::size_t pieces;
    float endX, endY;
  } cases[] = {
      {"M0 0 A10 10 0 0 1 10 10", 1, 10, 10},       // a quarter turn exactly
      {"M0 0 A20 20 0 0 1 10 10", 1, 10, 10},       // less
      {"M0 0 A5 5 0 0 1 10 0", 2, 10, 0},           // half
      {"M0 0 A10 10 0 1 1 10 10", 3, 10, 10},       // three quarters
      {"M0 0 A10 10 0 1 0 1 0", 4, 1, 0},           // nearly whole
      {"M2 3 a4 4 0 0 1 8 0", 2, 10, 3},            // relative end
  };
  for (const auto& c : cases) {
    const std::vector<PathCmd> pieces = arcPieces(c.data);
    ASSERT_EQ(pieces.size(), c.pieces) << c.data;
    // Compared exactly, not nearly: the last piece must end on the written end point, without
    // rounding from the arc's angles.
    EXPECT_EQ(pieces.back().p3.x, c.endX) << c.data;
    EXPECT_EQ(pieces.back().p3.y, c.endY) << c.data;
  }
}

TEST(ParseSvgPathArc, SmallRadiiGrowToReachTheEnd) {
  // Radius 1 cannot span 10 units: it becomes a half circle of radius 5.
  const std::vector<PathCmd> pieces = arcPieces("M0 0 A1 1 0 0 1 10 0");
  ASSERT_EQ(pieces.size(), 2u);
  // Control distance for a quarter circle: 4/3 * tan(90° / 4) * 5, about 2.761. The first piece
  // therefore leaves (0, 0) straight up and reaches (5, -5) level.
  const float t = 5 * 4.0f / 3.0f * std::tan(3.14159265f / 8);
  EXPECT_NEAR(pieces[0].p1.x, 0, 1e-5);
  EXPECT_NEAR(pieces[0].p1.y, -t, 1e-5);
  EXPECT_NEAR(pieces[0].p2.x, 5 - t, 1e-5);
  EXPECT_NEAR(pieces[0].p2.y, -5, 1e-5);
  EXPECT_NEAR(pieces[0].p3.x, 5, 1e-5);
  EXPECT_NEAR(pieces[0].p3.y, -5, 1e-5);
}

TEST(ParseSvgPathArc, SweepFlagAndRotationChooseTheSide) {
  // In the last case the chord of 20 fits the upright long axis exactly, so the arc bulges by the
  // short radius, 5. Without the rotation the radii would double and the bulge would be 20.
  const struct {
    const char* data;
    float midX, midY;
  } cases[] = {
      {"M0 0 A5 5 0 0 1 10 0", 5, -5},
      {"M0 0 A5 5 0 0 0 10 0", 5, 5},
      {"M0 0 A10 5 90 0 1 0 20", 5, 10},  // the long axis turned upright
  };
  for (const auto& c : cases) {
    const std::vector<PathCmd> pieces = arcPieces(c.data);
    ASSERT_EQ(pieces.size(), 2u) << c.data;
    EXPECT_NEAR(pieces[0].p3.x, c.midX, 1e-5) << c.data;
    EXPECT_NEAR(pieces[0].p3.y, c.midY, 1e-5) << c.data;
  }
}

TEST(ParseSvgPathArc, DegenerateArcsBecomeLines) {
  EXPECT_EQ(describe(win::parseSvgPath("M0 0 A0 5 0 0 1 10 0")), "M 0 0; L 10 0");
  // An arc that ends where it starts still gives a line of no length instead of vanishing.
  EXPECT_EQ(describe(win::parseSvgPath("M3 3 A5 5 0 0 1 3 3")), "M 3 3; L 3 3");
}

TEST(AddRectPath, AppendsAClosedRectangle) {
  std::vector<PathCmd> cmds = win::parseSvgPath("M0 0");
  // The last two numbers are width and height: 4 + 16 = 20 and 16 + 5 = 21 give the far corner.
  win::addRectPath(cmds, 4, 16, 16, 5);
  EXPECT_EQ(describe(cmds), "M 0 0; M 4 16; L 20 16; L 20 21; L 4 21; Z");
}

}  // namespace
