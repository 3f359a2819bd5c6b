// Program files for the updater's marker tests: a small ELF file made from
// scratch with a marker of any build and platform, and the marker of a real
// program's bytes rewritten, as an older, a foreign or an unmarked release
// would carry it.
#pragma once

#include "update/program_marker.h"

#include <elf.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace nvtest {

inline nv::ProgramMarkerNote markerNote(int build, const std::string& platform) {
  nv::ProgramMarkerNote note{};
  note.nameSize = sizeof note.name;
  note.descriptorSize = sizeof note.build + sizeof note.platform;
  note.type = nv::kProgramMarkerType;
  std::memcpy(note.name, "Norvale", 8);
  note.build = build;
  std::strncpy(note.platform, platform.c_str(), sizeof note.platform - 1);
  return note;
}

template <typename T>
std::string bytesOf(const T& value) {
  return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

#if defined(__x86_64__)
constexpr std::uint16_t kThisMachine = EM_X86_64;
constexpr std::uint16_t kOtherMachine = EM_AARCH64;
#else
constexpr std::uint16_t kThisMachine = EM_AARCH64;
constexpr std::uint16_t kOtherMachine = EM_X86_64;
#endif

struct ElfShape {
  unsigned char elfClass = ELFCLASS64;
  unsigned char byteOrder = ELFDATA2LSB;
  std::uint16_t machine = kThisMachine;
};

// A 64-bit ELF header, one note segment holding a build-id-like note and
// then `notes`, and nothing else; `segmentSize` overrides the segment's
// size in the program header when not 0.
inline std::string elfWithNotes(const std::string& notes, ElfShape shape = {}, std::uint64_t segmentSize = 0) {
  const std::string gnuNote = bytesOf(Elf64_Nhdr{4, 8, NT_GNU_BUILD_ID}) + std::string("GNU\0", 4) + "12345678";
  Elf64_Ehdr header{};
  std::memcpy(header.e_ident, ELFMAG, SELFMAG);
  header.e_ident[EI_CLASS] = shape.elfClass;
  header.e_ident[EI_DATA] = shape.byteOrder;
  header.e_ident[EI_VERSION] = EV_CURRENT;
  header.e_type = ET_DYN;
  header.e_machine = shape.machine;
  header.e_version = EV_CURRENT;
  header.e_phoff = sizeof header;
  header.e_ehsize = sizeof header;
  header.e_phentsize = sizeof(Elf64_Phdr);
  header.e_phnum = 1;
  Elf64_Phdr segment{};
  segment.p_type = PT_NOTE;
  segment.p_flags = PF_R;
  segment.p_offset = sizeof header + sizeof segment;
  segment.p_filesz = segmentSize != 0 ? segmentSize : gnuNote.size() + notes.size();
  segment.p_memsz = segment.p_filesz;
  segment.p_align = 4;
  return bytesOf(header) + bytesOf(segment) + gnuNote + notes;
}

// A program file for this machine with a marker of `build` and `platform`.
inline std::string markedProgram(int build, const std::string& platform = nv::kNorvalePlatform) {
  return elfWithNotes(bytesOf(markerNote(build, platform)));
}

// Where the marker of `program` starts; throws when it has none.
inline size_t markerOffset(const std::string& program) {
  const std::string head = bytesOf(markerNote(0, "")).substr(0, offsetof(nv::ProgramMarkerNote, build));
  const size_t at = program.find(head);
  if (at == std::string::npos) throw std::runtime_error("the program carries no marker");
  return at;
}

// `program` with its marker rewritten to `build` and `platform`.
inline std::string withMarker(std::string program, int build, const std::string& platform = nv::kNorvalePlatform) {
  return program.replace(markerOffset(program), sizeof(nv::ProgramMarkerNote), bytesOf(markerNote(build, platform)));
}

// `program` with the owner of its marker renamed, so that it carries none.
inline std::string withoutMarker(std::string program) {
  program[markerOffset(program) + offsetof(nv::ProgramMarkerNote, name)] = 'X';
  return program;
}

// `program` with another machine in its ELF header.
inline std::string withMachine(std::string program, std::uint16_t machine) {
  std::memcpy(&program[offsetof(Elf64_Ehdr, e_machine)], &machine, sizeof machine);
  return program;
}

}  // namespace nvtest
