// The velox binary: the game on the terminal platform.
#include <string>
#include <vector>

#include "shell/program.h"

int main(int argc, char** argv) {
  runProgram(std::vector<std::string>(argv + 1, argv + argc));
}
