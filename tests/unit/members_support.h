// Test support for the member file, export, import and ranking tests: a
// fresh temporary directory per test, whole-file reads and writes, records,
// and running an operation that ends the program to get its exit code.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "members/memberfile.h"
#include "members/record.h"
#include "platform/sim/sim.h"
#include "shell/session.h"

// Each test runs in its own temporary directory, removed afterwards.
class MemberFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = std::filesystem::current_path();
    std::string pattern =
        (std::filesystem::temp_directory_path() / "velox-members-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory = pattern;
    std::filesystem::current_path(directory);
    simReset();
    resetSession();
    resetMemberFile();
  }
  void TearDown() override {
    resetMemberFile();
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(directory);
  }
  std::filesystem::path previous;
  std::filesystem::path directory;
};

inline std::string readWholeFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeWholeFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

inline std::string memberBytes(const std::vector<MemberRecord>& records) {
  std::string bytes;
  for (const MemberRecord& record : records) {
    MemberBytes one = encodeMember(record);
    bytes.append(one.begin(), one.end());
  }
  return bytes;
}

inline MemberRecord member(std::string name, std::int16_t games = 0, std::int32_t hits = 0,
                           std::int32_t misses = 0, std::int16_t best = 0, double recent = 0,
                           std::int16_t last = 0, std::int16_t previous = 0,
                           std::string createdOn = "2001-11-15") {
  return {std::move(name), std::move(createdOn), games, hits, misses, best, recent, last, previous};
}

inline bool sameRecord(const MemberRecord& a, const MemberRecord& b) {
  return a.name == b.name && a.createdOn == b.createdOn && a.games == b.games &&
         a.totalHits == b.totalHits && a.totalMisses == b.totalMisses && a.best == b.best &&
         a.recent == b.recent && a.lastScore == b.lastScore && a.previousScore == b.previousScore;
}

// Runs an operation that ends the program; the exit code, or -1 if it returned.
template <typename Operation>
int exitCodeOf(Operation operation) {
  try {
    operation();
  } catch (const SimExit& exit) {
    return exit.code;
  }
  return -1;
}
