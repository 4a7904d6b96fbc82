// The value-clustering table grid estimation votes with: each entry keeps the
// value that opened it, so a slow drift of values cannot walk one entry away.
#include <cstdlib>

#include "r2vtool/r2vsnap.h"

namespace {

struct ClusterEntry {
  int value;
  int count;
};

ClusterEntry clusters[R2V_CLUSTER_ENTRIES];

}  // namespace

int r2vClusterAdd(int value, int tolerance) {
  if (value == 0) {
    for (ClusterEntry& e : clusters) e = ClusterEntry{0, 0};
    return 1;
  }
  for (ClusterEntry& e : clusters) {
    if (e.value == 0) {
      e = ClusterEntry{value, 1};
      return 1;
    }
    if (std::llabs(static_cast<long long>(value) - e.value) <= tolerance) {
      ++e.count;
      return 1;
    }
  }
  return 0;
}

int r2vClusterMode() {
  int best = 0;
  int bestCount = 0;
  for (const ClusterEntry& e : clusters) {
    if (e.value == 0) break;
    if (e.count > bestCount) best = e.value, bestCount = e.count;
  }
  return best;
}
