// The velox binary: the game on the platform it is built for.
#include "shell/program.h"

int main(int argc, char** argv) {
  runProgramFromCommandLine(argc, argv);
}
