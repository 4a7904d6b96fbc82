// Histogram helpers of the size estimates: smoothing to local maxima and
// taking the peaks one by one.
#include "cleantool/sclevel.h"

void smoothPeaks(int32_t* h, int32_t* w, int32_t n, int32_t k) {
  if (h == nullptr || w == nullptr || n <= 0 || k < 0) return;
  for (int32_t i = 0; i < n; ++i) w[i] = 0;
  for (int32_t i = k; i < n - k; ++i) {
    int64_t sum = 0;
    for (int32_t j = i - k; j <= i + k; ++j) sum += h[j];
    w[i] = int32_t(sum > INT32_MAX ? INT32_MAX : sum);
  }
  for (int32_t i = 0; i < n; ++i) h[i] = 0;
  // A plateau reached by a rise is written at its middle (the later of two
  // middle bins) when the first fall comes; one lasting to the end is not.
  int64_t prev = -1;
  bool rising = false;
  int32_t length = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (w[i] > prev) {
      rising = true;
      length = 1;
    } else if (w[i] == prev) {
      if (rising) ++length;
    } else if (rising) {
      h[i - (length + 1) / 2] = int32_t(prev);
      rising = false;
    }
    prev = w[i];
  }
}

int32_t takePeak(int32_t* h, int32_t n, int32_t, int32_t* value) {
  int32_t best = 0, v = 0;
  for (int32_t i = 0; i < n; ++i)
    if (h[i] >= v && (h[i] > 0 || v > 0)) {
      v = h[i];
      best = i;
    }
  if (value != nullptr) *value = v;
  if (v == 0) return 0;
  h[best] = 0;
  return best;
}
