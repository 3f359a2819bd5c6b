// Program files for the updater's marker tests: a small ELF program made
// from scratch with a marker of any build and platform, which runs here and
// prints its marker line (or what it is told to, or crashes), its headers changed
// as a broken or foreign file would have them, and the marker of a real
// program's bytes rewritten, as an older, a foreign or an unmarked release
// would carry it, or its loader or a library it needs renamed, as a release
// built for another system would name them.
#pragma once

#include "update/program_marker.h"

#include <elf.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace nvtest {

inline nv::ProgramMarkerNote markerNote(int build, const std::string& platform) {
  return nv::programMarkerNote(build, platform.c_str());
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
  std::string interpreter{};  // empty: a static program, which runs as made
};

// What a made program does when it is started, whatever its arguments.
struct Behaviour {
  std::string printed;   // printed to standard output before it exits with 0
  bool crashes = false;  // ends at once on an invalid instruction instead
  // First stops its process group (itself, as the updater starts it) until
  // it is continued.
  bool stops = false;
  // Instead of everything else, moves into its parent's process group and
  // then waits for ever, for a signal that never comes.
  bool leavesGroupAndHangs = false;
};

template <typename T>
void appendBytes(std::string& code, T value) {
  code += bytesOf(value);
}

// The machine code of `behaviour` as a static program's entry, position-
// independent, with the printed text after it.
inline std::string programCode(const Behaviour& behaviour) {
  std::string code;
  const auto length = static_cast<std::uint32_t>(behaviour.printed.size());
#if defined(__x86_64__)
  if (behaviour.leavesGroupAndHangs) {
    // setpgid(0, getpgid(getppid())), then pause() over and over
    return std::string("\xb8\x6e\x00\x00\x00\x0f\x05\x89\xc7\xb8\x79\x00\x00\x00\x0f\x05\x89\xc6\x31\xff"
                       "\xb8\x6d\x00\x00\x00\x0f\x05\xb8\x22\x00\x00\x00\x0f\x05\xeb\xf7",
                       36);
  }
  // kill(0, SIGSTOP)
  if (behaviour.stops) code += std::string("\xb8\x3e\x00\x00\x00\x31\xff\xbe\x13\x00\x00\x00\x0f\x05", 14);
  if (behaviour.crashes) return code + "\x0f\x0b";                        // ud2
  code += std::string("\xb8\x01\x00\x00\x00\xbf\x01\x00\x00\x00", 10);  // write(1,
  code += std::string("\x48\x8d\x35\x10\x00\x00\x00", 7);                 //   text after the code,
  code += "\xba";
  appendBytes(code, length);                                            //   length)
  code += std::string("\x0f\x05\xb8\x3c\x00\x00\x00\x31\xff\x0f\x05", 11);  // exit(0)
#else
  const auto instruction = [&code](std::uint32_t word) { appendBytes(code, word); };
  if (behaviour.leavesGroupAndHangs) {
    // setpgid(0, getpgid(getppid())), then ppoll(0, 0, 0, 0) over and over
    for (std::uint32_t word : {0xd28015a8u, 0xd4000001u, 0xd2801368u, 0xd4000001u, 0xaa0003e1u, 0xd2800000u,
                               0xd2801348u, 0xd4000001u, 0xd2800000u, 0xd2800001u, 0xd2800002u, 0xd2800003u,
                               0xd2800928u, 0xd4000001u, 0x17fffffau})
      instruction(word);
    return code;
  }
  if (behaviour.stops) {
    // kill(0, SIGSTOP)
    for (std::uint32_t word : {0xd2800000u, 0xd2800261u, 0xd2801028u, 0xd4000001u}) instruction(word);
  }
  if (behaviour.crashes) {
    instruction(0);  // udf #0
    return code;
  }
  instruction(0xd2800020u);                // mov x0, #1
  instruction(0x100000e1u);                // adr x1, text after the code
  instruction(0xd2800002u | length << 5);  // mov x2, #length
  for (std::uint32_t word : {0xd2800808u, 0xd4000001u, 0xd2800000u, 0xd2800ba8u, 0xd4000001u})
    instruction(word);  // write, then exit(0)
#endif
  return code + behaviour.printed;
}

// A 64-bit position-independent program: its ELF header, one loadable
// executable segment over the whole file holding the entry point, the
// interpreter's path unless static, and one note segment holding a
// build-id-like note and then `notes`; `segmentSize` overrides the note
// segment's size in its header when not 0. It does `behaviour`, which runs
// as made only in a static program of this machine.
inline std::string elfWithNotes(const std::string& notes, ElfShape shape = {}, std::uint64_t segmentSize = 0,
                                const Behaviour& behaviour = {}) {
  const std::string gnuNote = bytesOf(Elf64_Nhdr{4, 8, NT_GNU_BUILD_ID}) + std::string("GNU\0", 4) + "12345678";
  const std::string code = programCode(behaviour);
  std::string interpreter = shape.interpreter;
  if (!interpreter.empty()) interpreter.resize((interpreter.size() + 4) / 4 * 4, '\0');
  const std::uint16_t segments = shape.interpreter.empty() ? 2 : 3;
  const std::uint64_t interpreterAt = sizeof(Elf64_Ehdr) + segments * sizeof(Elf64_Phdr);
  const std::uint64_t notesAt = interpreterAt + interpreter.size();
  const std::uint64_t codeAt = notesAt + gnuNote.size() + notes.size();
  const std::uint64_t size = codeAt + code.size();

  Elf64_Ehdr header{};
  std::memcpy(header.e_ident, ELFMAG, SELFMAG);
  header.e_ident[EI_CLASS] = shape.elfClass;
  header.e_ident[EI_DATA] = shape.byteOrder;
  header.e_ident[EI_VERSION] = EV_CURRENT;
  header.e_type = ET_DYN;
  header.e_machine = shape.machine;
  header.e_version = EV_CURRENT;
  header.e_entry = codeAt;
  header.e_phoff = sizeof header;
  header.e_ehsize = sizeof header;
  header.e_phentsize = sizeof(Elf64_Phdr);
  header.e_phnum = segments;
  Elf64_Phdr load{PT_LOAD, PF_R | PF_X, 0, 0, 0, size, size, 0x1000};
  Elf64_Phdr note{PT_NOTE, PF_R, notesAt, notesAt, notesAt, 0, 0, 4};
  note.p_filesz = note.p_memsz = segmentSize != 0 ? segmentSize : gnuNote.size() + notes.size();
  Elf64_Phdr interp{PT_INTERP, PF_R, interpreterAt, interpreterAt, interpreterAt, interpreter.size(),
                    interpreter.size(), 1};
  std::string file = bytesOf(header) + bytesOf(load) + bytesOf(note);
  if (!interpreter.empty()) file += bytesOf(interp);
  return file + interpreter + gnuNote + notes + code;
}

// A program file for this machine with a marker of `build` and `platform`;
// unless `shape` names an interpreter, it runs here and prints its marker
// line as Norvale does, whatever its arguments.
inline std::string markedProgram(int build, const std::string& platform = nv::kNorvalePlatform,
                                 const ElfShape& shape = {}) {
  return elfWithNotes(bytesOf(markerNote(build, platform)), shape, 0, {nv::markerLine(build, platform)});
}

// A static program for this machine with a marker of `build` that does
// `behaviour` when started.
inline std::string markedProgram(int build, const Behaviour& behaviour) {
  return elfWithNotes(bytesOf(markerNote(build, nv::kNorvalePlatform)), {}, 0, behaviour);
}

// `program` with its 64-bit ELF header changed by `change`.
template <typename Change>
std::string withHeader(std::string program, Change change) {
  Elf64_Ehdr header{};
  std::memcpy(&header, program.data(), sizeof header);
  change(header);
  return program.replace(0, sizeof header, bytesOf(header));
}

// `program` with each of its segments of `type` changed by `change`.
template <typename Change>
std::string withSegments(std::string program, std::uint32_t type, Change change) {
  Elf64_Ehdr header{};
  std::memcpy(&header, program.data(), sizeof header);
  for (std::uint64_t i = 0; i < header.e_phnum; ++i) {
    const std::uint64_t at = header.e_phoff + i * sizeof(Elf64_Phdr);
    Elf64_Phdr segment{};
    std::memcpy(&segment, program.data() + at, sizeof segment);
    if (segment.p_type != type) continue;
    change(segment);
    program.replace(at, sizeof segment, bytesOf(segment));
  }
  return program;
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

// `program` with a second marker, of `build`, written over the notes ahead
// of its own in the same note segment, so that it comes first; the room left
// over becomes a note of no meaning. Throws when the notes ahead are too few.
inline std::string withMarkerAhead(std::string program, int build) {
  const size_t own = markerOffset(program);
  Elf64_Ehdr header{};
  std::memcpy(&header, program.data(), sizeof header);
  for (std::uint64_t i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr segment{};
    std::memcpy(&segment, program.data() + header.e_phoff + i * sizeof segment, sizeof segment);
    if (segment.p_type != PT_NOTE || own < segment.p_offset || own >= segment.p_offset + segment.p_filesz) continue;
    const size_t room = own - segment.p_offset;
    const size_t filler = room - sizeof(nv::ProgramMarkerNote);
    if (room < sizeof(nv::ProgramMarkerNote) || (filler != 0 && filler < sizeof(Elf64_Nhdr))) break;
    std::string notes = bytesOf(markerNote(build, nv::kNorvalePlatform));
    if (filler != 0) {
      const Elf64_Nhdr blank{0, static_cast<Elf64_Word>(filler - sizeof(Elf64_Nhdr)), 0};
      notes += bytesOf(blank) + std::string(blank.n_descsz, '\0');
    }
    return program.replace(segment.p_offset, room, notes);
  }
  throw std::runtime_error("no room for a marker ahead of the program's own");
}

// `program` with the owner of its marker renamed, so that it carries none.
inline std::string withoutMarker(std::string program) {
  program[markerOffset(program) + offsetof(nv::ProgramMarkerNote, name)] = 'X';
  return program;
}

// `program` with its interpreter's path replaced by `path`, no longer than
// the one it has. Throws when it has none.
inline std::string withInterpreter(std::string program, const std::string& path) {
  Elf64_Ehdr header{};
  std::memcpy(&header, program.data(), sizeof header);
  for (std::uint64_t i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr segment{};
    std::memcpy(&segment, program.data() + header.e_phoff + i * sizeof segment, sizeof segment);
    if (segment.p_type != PT_INTERP) continue;
    if (path.size() >= segment.p_filesz) throw std::runtime_error("the interpreter's path does not fit");
    return program.replace(segment.p_offset, segment.p_filesz,
                           path + std::string(segment.p_filesz - path.size(), '\0'));
  }
  throw std::runtime_error("the program names no interpreter");
}

// `program` with the first library it needs renamed to one no system has:
// its leading "lib" becomes "nv-". Throws when there is none.
inline std::string withMissingLibrary(std::string program) {
  Elf64_Ehdr header{};
  std::memcpy(&header, program.data(), sizeof header);
  const auto section = [&](std::uint64_t index) {
    Elf64_Shdr shdr{};
    std::memcpy(&shdr, program.data() + header.e_shoff + index * sizeof shdr, sizeof shdr);
    return shdr;
  };
  for (std::uint64_t i = 0; i < header.e_shnum; ++i) {
    const Elf64_Shdr dynamic = section(i);
    if (dynamic.sh_type != SHT_DYNAMIC) continue;
    const Elf64_Shdr names = section(dynamic.sh_link);
    for (std::uint64_t at = dynamic.sh_offset; at + sizeof(Elf64_Dyn) <= dynamic.sh_offset + dynamic.sh_size;
         at += sizeof(Elf64_Dyn)) {
      Elf64_Dyn entry{};
      std::memcpy(&entry, program.data() + at, sizeof entry);
      if (entry.d_tag != DT_NEEDED) continue;
      const size_t name = names.sh_offset + entry.d_un.d_val;
      if (program.compare(name, 3, "lib") != 0) break;
      return program.replace(name, 3, "nv-");
    }
  }
  throw std::runtime_error("the program needs no library");
}

// `program` with another machine in its ELF header.
inline std::string withMachine(std::string program, std::uint16_t machine) {
  std::memcpy(&program[offsetof(Elf64_Ehdr, e_machine)], &machine, sizeof machine);
  return program;
}

}  // namespace nvtest
