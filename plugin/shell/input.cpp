// Command-line questions (bodies follow).
#include "plugin/shell/input.h"

char InputBuffer[kInputBufferSize];

namespace {
int inputStatus = 2;
}

void SetInputStatus(int status) { inputStatus = status; }
int LastInputStatus(int *out) {
  if (out != nullptr) *out = inputStatus;
  return inputStatus;
}
void PromptLine(const char *) {}
void PrintTextMessage(const char *, const char *) {}
int PrintErrorStatus(int status, const char *) { return status; }
int ShowGraphicsScreen() { return 1; }
int ShowTextScreen() { return 1; }
int AskPoint(const KeywordEntry *, const char *, const char *, double[2]) { return 0; }
int AskPointWithKeywords(const KeywordEntry *, const char *, const char *, double[2]) { return 0; }
int AskPointFromBase(int, const char *, PointGetter, int, int *, const double[2], double[2]) { return 0; }
int AskKeyword(const KeywordEntry *, const char *, const char *, int *) { return 0; }
int AskRealWithKeywords(int, const KeywordEntry *, const char *, const char *, double *) { return 0; }
int AskReal(int, const char *, double *) { return 0; }
int AskRealOrMeasure(const KeywordEntry *, const char *, const char *, int, double, double *) { return 0; }
int AskInteger(int, const char *, int *) { return 0; }
int AskStringInto(int, const char *, char *, std::size_t) { return 0; }
int WaitForEnter(const char *) { return 0; }
int AskPlainPoint(const char *, double *, double *, double *) { return 0; }
int AskDistance(const char *, const double *, double *) { return 0; }
int AskDistanceWithKeywords(const char *, const double *, double *, const char *) { return 0; }
int AskPointOrKeep(const char *, double[2]) { return 0; }
int AskPointOrKeepXY(const char *, double[2]) { return 0; }
int AskPointShowingDefault(const char *, double[2]) { return 0; }
int AskFirstCorner(double[2]) { return 0; }
int AskSecondCorner(const double[2], double[2]) { return 0; }
