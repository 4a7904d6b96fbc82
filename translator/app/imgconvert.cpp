// The imgconvert program.
#include "translator/translate.h"

int main(int argc, char** argv) { return TranslateMain(argc, argv) ? 0 : 1; }
