// The imgconvert program.
#include "translator/imgconvertcli.h"

int main(int argc, char** argv) { return ImgconvertMain(argc, argv, stdin, stdout, stderr); }
