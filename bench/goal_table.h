// The benchmarks' table of goals: each figure beside the machine's floor for
// the same work, measured in the same run, and its goal as a ratio to that
// floor. A figure far below what anyone can see says nothing about the game
// on its own; against the floor it says how much the game adds.
//
// Every row is one line beginning with "| ", in fixed columns, so the rows of
// every benchmark line up when bench/run-all.sh gathers them into one table.
#pragma once

#include <cstdio>
#include <string>

namespace goals {

struct Row {
  std::string figure;
  double measured;     // < 0: not measured
  double floor;        // the same work by the smallest program; < 0: not measured
  double mostTimes;    // the goal: measured <= mostTimes x floor
  const char* unit;    // "ms", "%", "MB"
  const char* format;  // printf format of the values, e.g. "%.3f"
};

inline std::string value(double amount, const char* format, const char* unit) {
  if (amount < 0) return "n/a";
  char text[48];
  std::snprintf(text, sizeof text, format, amount);
  return std::string(text) + " " + unit;
}

// A floor of 0 (nothing at all to do while waiting) is met only by 0.
inline double ratio(double measured, double floor) {
  if (measured < 0 || floor < 0) return -1;
  if (floor == 0) return measured == 0 ? 1 : 1e9;
  return measured / floor;
}

inline void printHeader() {
  std::printf("| %-52s | %-12s | %-12s | %-7s | %-15s | %-6s |\n", "figure", "measured", "floor",
              "ratio", "goal", "result");
}

inline void printRow(const Row& row) {
  const double times = ratio(row.measured, row.floor);
  char ratioText[16] = "n/a";
  if (times >= 1e9) {
    std::snprintf(ratioText, sizeof ratioText, "inf");
  } else if (times >= 0) {
    std::snprintf(ratioText, sizeof ratioText, "%.2f", times);
  }
  char goal[32];
  std::snprintf(goal, sizeof goal, "<= %g x floor", row.mostTimes);
  const char* verdict = times < 0 ? "" : times <= row.mostTimes ? "met" : "MISSED";
  std::printf("| %-52s | %-12s | %-12s | %7s | %-15s | %-6s |\n", row.figure.c_str(),
              value(row.measured, row.format, row.unit).c_str(),
              value(row.floor, row.format, row.unit).c_str(), ratioText, goal, verdict);
}

}  // namespace goals
