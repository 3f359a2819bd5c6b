// The identity a Norvale program file carries inside itself: an ELF note,
// written by the build from the program's own build number and platform.
// The feed that offers a file is not signed, so an update is judged by the
// marker inside the signed bytes, never by what the feed claims.
#pragma once

#include <cstdint>
#include <string>

namespace nv {

// This build's platform, as the update feed for it is named.
#if defined(__x86_64__)
constexpr const char* kNorvalePlatform = "linux-x86_64";
#elif defined(__aarch64__)
constexpr const char* kNorvalePlatform = "linux-aarch64";
#else
#error "the updater knows no platform name for this machine"
#endif

// The note's layout: the standard ELF note header, the owner "Norvale" and
// a descriptor holding the build number and the platform text.
constexpr std::uint32_t kProgramMarkerType = 0x4e56;  // "NV"
struct ProgramMarkerNote {
  std::uint32_t nameSize;
  std::uint32_t descriptorSize;
  std::uint32_t type;
  char name[8];
  std::int32_t build;
  char platform[28];
};

// Whether `bytes`, a signed program file, may replace the running program
// (build kNorvaleBuild on kNorvalePlatform). Empty when it may, else the
// failure text:
//   "the download is not a Norvale program, so it was not installed"
//       not an ELF file, or no marker
//   "the download is Norvale for another platform, so it was not installed"
//       another ELF class, byte order or machine, or another platform text
//   "the download (build N) is not newer than this Norvale (build M), so it was not installed"
std::string checkProgramMarker(const std::string& bytes);

}  // namespace nv
