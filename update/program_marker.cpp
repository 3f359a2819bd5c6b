#include "update/program_marker.h"

#include "update/update_result.h"

#include <elf.h>
#include <link.h>

#include <cstring>

namespace nv {
namespace {

#if defined(__x86_64__)
constexpr unsigned kNativeMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kNativeMachine = EM_AARCH64;
#endif
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr unsigned char kNativeByteOrder = ELFDATA2LSB;
#else
constexpr unsigned char kNativeByteOrder = ELFDATA2MSB;
#endif
constexpr unsigned char kNativeClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;

constexpr ProgramMarkerNote ownMarker() {
  ProgramMarkerNote note{};
  note.nameSize = sizeof note.name;
  note.descriptorSize = sizeof note.build + sizeof note.platform;
  note.type = kProgramMarkerType;
  const char owner[] = "Norvale";
  for (size_t i = 0; i < sizeof owner; ++i) note.name[i] = owner[i];
  note.build = kNorvaleBuild;
  for (size_t i = 0; kNorvalePlatform[i] != '\0' && i + 1 < sizeof note.platform; ++i)
    note.platform[i] = kNorvalePlatform[i];
  return note;
}

// This program's own marker. The linker gathers allocated ".note" sections
// into the file's note segment, where an installed copy is read from; notes
// are packed at four bytes, so the compiler must not align it further.
__attribute__((section(".note.norvale"), used, aligned(4))) const ProgramMarkerNote kOwnMarker = ownMarker();

constexpr const char* kNotNorvale = "the download is not a Norvale program, so it was not installed";
constexpr const char* kForeign = "the download is Norvale for another platform, so it was not installed";

template <typename T>
bool readAt(const std::string& bytes, std::uint64_t offset, T& out) {
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return false;
  std::memcpy(&out, bytes.data() + offset, sizeof(T));
  return true;
}

std::uint64_t alignUp(std::uint64_t value, std::uint64_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

struct FoundMarker {
  std::int32_t build = 0;
  std::string platform;
};

// Looks for the marker among the notes of one note segment; every size is
// checked against the segment and the file before it is used.
bool markerInSegment(const std::string& bytes, const ElfW(Phdr) & segment, FoundMarker& found) {
  if (segment.p_offset > bytes.size() || segment.p_filesz > bytes.size() - segment.p_offset) return false;
  const std::uint64_t alignment = segment.p_align == 8 ? 8 : 4;
  const std::uint64_t end = segment.p_offset + segment.p_filesz;
  std::uint64_t at = segment.p_offset;
  ElfW(Nhdr) header{};
  while (end - at >= sizeof header && readAt(bytes, at, header)) {
    const std::uint64_t nameAt = at + sizeof header;
    const std::uint64_t descriptorAt = nameAt + alignUp(header.n_namesz, alignment);
    if (descriptorAt > end || header.n_descsz > end - descriptorAt) return false;
    const bool ours = header.n_type == kProgramMarkerType && header.n_namesz == sizeof kOwnMarker.name &&
                      std::memcmp(bytes.data() + nameAt, kOwnMarker.name, sizeof kOwnMarker.name) == 0 &&
                      header.n_descsz > sizeof found.build;
    if (ours) {
      readAt(bytes, descriptorAt, found.build);
      const char* platform = bytes.data() + descriptorAt + sizeof found.build;
      const size_t room = header.n_descsz - sizeof found.build;
      found.platform.assign(platform, ::strnlen(platform, room));
      return true;
    }
    at = descriptorAt + alignUp(header.n_descsz, alignment);
    if (at > end) return false;
  }
  return false;
}

}  // namespace

std::string checkProgramMarker(const std::string& bytes) {
  ElfW(Ehdr) header{};
  if (!readAt(bytes, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
    // An ELF file too short for this class's header may still be another class's.
    return bytes.compare(0, SELFMAG, ELFMAG) == 0 ? kForeign : kNotNorvale;
  }
  if (header.e_ident[EI_CLASS] != kNativeClass || header.e_ident[EI_DATA] != kNativeByteOrder ||
      header.e_machine != kNativeMachine) {
    return kForeign;
  }
  FoundMarker found;
  bool hasMarker = false;
  if (header.e_phentsize >= sizeof(ElfW(Phdr)) && header.e_phoff <= bytes.size()) {
    for (std::uint64_t i = 0; i < header.e_phnum && !hasMarker; ++i) {
      ElfW(Phdr) segment{};
      if (!readAt(bytes, header.e_phoff + i * header.e_phentsize, segment)) break;
      if (segment.p_type == PT_NOTE) hasMarker = markerInSegment(bytes, segment, found);
    }
  }
  if (!hasMarker) return kNotNorvale;
  if (found.platform != kNorvalePlatform) return kForeign;
  if (found.build <= kOwnMarker.build) {
    return "the download (build " + std::to_string(found.build) + ") is not newer than this Norvale (build " +
           std::to_string(kOwnMarker.build) + "), so it was not installed";
  }
  return {};
}

}  // namespace nv
