// Test helpers for the recogniser: characters drawn from rows of text art
// ('#' ink), and a verify callback whose answers a test scripts.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "textrec/recognize.h"

namespace icrtest {

// A character of the '#' cells of the rows, moved by (dx, dy); owns its points.
struct TestChar {
  textCharNode node{};
  std::vector<textPoint> points;
  TestChar(const std::vector<std::string>& rows, int dx = 0, int dy = 0) {
    for (size_t y = 0; y < rows.size(); ++y)
      for (size_t x = 0; x < rows[y].size(); ++x)
        if (rows[y][x] == '#') points.push_back({double(x + dx), double(y + dy)});
    node.count = static_cast<int32_t>(points.size());
    node.points = points.data();
  }
};

// A filled rectangle w x h at (x, y).
inline TestChar block(int w, int h, int x = 0, int y = 0) {
  return TestChar(std::vector<std::string>(h, std::string(w, '#')), x, y);
}

// Links the characters into a list in the order given.
inline textCharNode* chain(std::vector<TestChar*> chars) {
  for (size_t i = 0; i + 1 < chars.size(); ++i) chars[i]->node.next = &chars[i + 1]->node;
  if (!chars.empty()) chars.back()->node.next = nullptr;
  return chars.empty() ? nullptr : &chars[0]->node;
}

struct VerifyCall {
  int mode;
  std::string label;
  double size;
  double orientation;
  int confidence;
};

// The scripted answer: may change label, size, orientation and train; returns
// the dialog's result.
using Answer = std::function<int(std::string& label, double& size, double& orientation, int& train)>;

inline std::vector<VerifyCall> verifyCalls;
inline Answer verifyAnswer;

inline int scriptedVerify(int mode, char* label, int length, double* size, double* orientation,
                          int confidence, ocrDrawFunc, ocrDrawFunc, int* train) {
  verifyCalls.push_back({mode, std::string(label, strnlen(label, length)), *size, *orientation, confidence});
  std::string l(label, strnlen(label, length));
  int result = 1;
  if (verifyAnswer) result = verifyAnswer(l, *size, *orientation, *train);
  std::memset(label, 0, length);
  std::memcpy(label, l.data(), std::min<size_t>(l.size(), length));
  return result;
}

inline std::string labelOf(const textCharResult* r) {
  std::string s;
  for (int i = 0; i < 8 && r->label[i]; ++i) s += static_cast<char>(r->label[i]);
  return s;
}

inline void freeResults(textCharResult* r) {
  while (r) {
    textCharResult* next = r->next;
    delete r;
    r = next;
  }
}

}  // namespace icrtest
