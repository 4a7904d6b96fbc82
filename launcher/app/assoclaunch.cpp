// assoclaunch: opens a raster file from the desktop in korvane, and
// registers itself as the desktop's handler of raster formats.
#include <iostream>

#include "launcher/startup.h"

int main(int argc, char **argv) {
  return launcher::LauncherMain(std::vector<std::string>(argv, argv + argc), std::cin, std::cout);
}
