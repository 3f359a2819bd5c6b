#include "update/program_marker.h"

#include "marked_program.h"
#include "program_folder.h"
#include "update/update_result.h"

#include <gtest/gtest.h>

namespace {

using nvtest::bytesOf;
using nvtest::elfWithNotes;
using nvtest::markedProgram;
using nvtest::markerNote;

const std::string kNotNorvale = "the download is not a Norvale program, so it was not installed";
const std::string kForeign = "the download is Norvale for another platform, so it was not installed";

std::string notNewer(int build) {
  return "the download (build " + std::to_string(build) + ") is not newer than this Norvale (build " +
         std::to_string(nv::kNorvaleBuild) + "), so it was not installed";
}

struct MarkerCase {
  const char* name;
  std::string bytes;
  std::string error;  // empty: accepted
};

void PrintTo(const MarkerCase& c, std::ostream* os) { *os << c.name; }

class ProgramMarker : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(ProgramMarker, AcceptsOnlyANewerBuildForThisPlatform) {
  EXPECT_EQ(nv::checkProgramMarker(GetParam().bytes), GetParam().error);
}

const std::string kMarker = bytesOf(markerNote(nv::kNorvaleBuild + 1, nv::kNorvalePlatform));

INSTANTIATE_TEST_SUITE_P(
    Files, ProgramMarker,
    ::testing::Values(
        MarkerCase{"NextBuild", markedProgram(nv::kNorvaleBuild + 1), ""},
        MarkerCase{"SameBuild", markedProgram(nv::kNorvaleBuild), notNewer(nv::kNorvaleBuild)},
        MarkerCase{"OlderBuild", markedProgram(nv::kNorvaleBuild - 1), notNewer(nv::kNorvaleBuild - 1)},
        MarkerCase{"NegativeBuild", markedProgram(-2147483647 - 1), notNewer(-2147483647 - 1)},
        MarkerCase{"OtherPlatformText", markedProgram(nv::kNorvaleBuild + 1, "linux-riscv64"), kForeign},
        MarkerCase{"OtherMachine", elfWithNotes(kMarker, {ELFCLASS64, ELFDATA2LSB, nvtest::kOtherMachine}), kForeign},
        MarkerCase{"ThirtyTwoBit", elfWithNotes(kMarker, {ELFCLASS32, ELFDATA2LSB, nvtest::kThisMachine}), kForeign},
        MarkerCase{"BigEndian", elfWithNotes(kMarker, {ELFCLASS64, ELFDATA2MSB, nvtest::kThisMachine}), kForeign},
        MarkerCase{"ShortElf", "\x7f" "ELF\x01", kForeign},
        MarkerCase{"NoMarker", elfWithNotes(""), kNotNorvale},
        MarkerCase{"OtherOwnersNote", elfWithNotes(kMarker.substr(0, 12) + "Norvalf" + kMarker.substr(19)), kNotNorvale},
        MarkerCase{"MarkerCutShort", elfWithNotes(kMarker.substr(0, kMarker.size() - 4)), kNotNorvale},
        MarkerCase{"SegmentBeyondTheFile", elfWithNotes(kMarker, {}, 1u << 20), kNotNorvale},
        MarkerCase{"Script", "#!/bin/sh\necho norvale 0.4.0\n", kNotNorvale}, MarkerCase{"Empty", "", kNotNorvale}),
    [](const ::testing::TestParamInfo<MarkerCase>& info) { return std::string(info.param.name); });

// The build writes the marker into every program: this test program's own
// file carries this build's, which is not newer than itself.
TEST(ProgramMarkerOfThisBuild, IsInTheProgramFile) {
  const std::string self = nvtest::contents("/proc/self/exe");
  EXPECT_EQ(nv::checkProgramMarker(self), notNewer(nv::kNorvaleBuild));
  EXPECT_EQ(nv::checkProgramMarker(nvtest::withMarker(self, nv::kNorvaleBuild + 1)), "");
  EXPECT_EQ(nv::checkProgramMarker(nvtest::withoutMarker(self)), kNotNorvale);
  EXPECT_EQ(nv::checkProgramMarker(nvtest::withMachine(self, nvtest::kOtherMachine)), kForeign);
}

}  // namespace
