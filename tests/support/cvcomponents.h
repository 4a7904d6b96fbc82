// Test support: OpenCV's 8-connected components of the black pixels of a PBM
// file, run by the system python, as an independent oracle of connected
// objects: one Component a line, sorted.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/components.h"

namespace testsupport {

inline std::vector<Component> opencvComponents(const std::string& pbm) {
  const std::string py = pbm + ".py";
  FILE* f = std::fopen(py.c_str(), "w");
  if (f == nullptr) return {};
  std::fputs(
      "import sys, cv2\n"
      "img = cv2.imread(sys.argv[1], cv2.IMREAD_GRAYSCALE)\n"
      "n, _, st, _ = cv2.connectedComponentsWithStats((img == 0).astype('uint8'), "
      "connectivity=8)\n"
      "for s in st[1:]: print(s[0], s[1], s[0] + s[2] - 1, s[1] + s[3] - 1, s[4])\n",
      f);
  std::fclose(f);
  std::vector<Component> out;
  FILE* p = popen(("/usr/bin/python3 " + py + " " + pbm).c_str(), "r");
  if (p == nullptr) return out;
  Component c{};
  long long area;
  while (std::fscanf(p, "%d %d %d %d %lld", &c.minX, &c.minY, &c.maxX, &c.maxY, &area) == 5) {
    c.area = area;
    out.push_back(c);
  }
  EXPECT_EQ(pclose(p), 0);
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace testsupport
