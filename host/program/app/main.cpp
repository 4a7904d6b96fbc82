// korvane: the CAD host stand-in as a command-line program.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "host/app/support.h"
#include "host/program/korvane.h"

int main(int argc, char **argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  host::ProgramStreams streams{std::cin, std::cout, std::cerr, isatty(STDIN_FILENO) == 1, true};
  return host::runKorvane(args, streams, host::programFolder());
}
