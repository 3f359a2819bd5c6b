// A temporary folder holding a stand-in program file of this build, as an
// installed copy of Norvale would have it, removed with everything in it
// afterwards.
#pragma once

#include "marked_program.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace nvtest {

inline bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

inline std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

inline mode_t permissions(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// The names in `folder`, sorted, without "." and "..".
inline std::vector<std::string> entries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

class ProgramFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char folderName[] = "/tmp/nv_update_XXXXXX";
    ASSERT_NE(::mkdtemp(folderName), nullptr);
    folder = folderName;
    program = folder + "/norvale";
    put(program, original);
    ::chmod(program.c_str(), 0750);
  }
  void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }

  // The program file as it was, alone in its folder: no new file, ".old"
  // or lock file beside it.
  void expectUntouched() {
    EXPECT_EQ(contents(program), original);
    EXPECT_EQ(permissions(program), 0750u);
    EXPECT_EQ(entries(folder), std::vector<std::string>{"norvale"});
  }

  // A program of this build, as the running copy's own file.
  const std::string original = markedProgram(nv::kNorvaleBuild);
  std::string folder;
  std::string program;
};

}  // namespace nvtest
