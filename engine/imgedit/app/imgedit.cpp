// The imgedit program.
#include <cstdio>

#include "engine/imgedit/imgeditcli.h"

int main(int argc, char** argv) { return ImgeditMain(argc, argv, stdout, stderr); }
