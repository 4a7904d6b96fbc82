// The library's two exported calls.
#include "dialogs/wordcheck/wordcheck.h"

int RastStartDialog(void *, int, int, char *, int, double *, double *, int, int, int, int, int, int, int, int, int,
                    int, ocrDrawFunc, ocrDrawFunc, int *, int *, int *, promptTextFunc) {
  return 0;
}

int dummyfunction(void) { return 1; }
