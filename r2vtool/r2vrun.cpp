// Progress and recovery of the front ends. Library errors arrive as vrError
// from the routine installed for the run; no signal is caught, since a crash
// is a bug to find rather than a state to continue from.
#include "r2vtool/r2vrun.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

#include "cr2vlib/ogmm.h"
#include "cr2vlib/vrdebug.h"
#include "cr2vlib/vrerror.h"

namespace {

r2vProgressFunc progressSlot = nullptr;
int lastCadPercent = INT_MAX;
int lastMapPercent = INT_MAX;

void report(int& last, double done, double total) {
  if (progressSlot == nullptr || total == 0) return;
  const int percent = int(done * 90 / total);
  if (percent == last) return;
  last = percent;
  progressSlot(percent);
}

// Ends the run on every severe report, even when the caller had installed a
// handler that returns.
void runErrorRoutine(int level, const char* message, const void*, long) {
  throw vrError(level, vrLastErrorCode, message);
}

}  // namespace

int16_t r2vPictureDpi(const TPicture* picture) {
  return int16_t(std::min(std::trunc(vrPageDpi(picture->rowDPI)), double(INT16_MAX)));
}

void r2vSetProgressFunc(r2vProgressFunc func) { progressSlot = func; }
void r2vCadProgress(double done, double total) { report(lastCadPercent, done, total); }
void r2vMapProgress(double done, double total) { report(lastMapPercent, done, total); }

void r2vReport(int value) {
  if (progressSlot != nullptr) progressSlot(value);
}

int r2vGuardedRun(uint8_t type, int (*work)(vrRecogParam* param, void* context), void* context) {
  const vrErrorHandler previous = vrSetErrorHandler(runErrorRoutine);
  vrLastErrorCode = 0;
  DBG_faulty_record = nullptr;
  vrClearRecoveryMarkers();
  vrRecogParam* param = nullptr;
  int status;
  try {
    param = vrCreateVrRecogParam(type);
    status = param == nullptr ? R2V_NO_MEMORY : work(param, context);
  } catch (const vrError&) {
    vrReleaseRecovery(type == VR_MAP);
    status = vrLastErrorCode == VR_ERR_NOMEM ? R2V_NO_MEMORY : R2V_FAILED;
  } catch (const std::bad_alloc&) {
    vrReleaseRecovery(type == VR_MAP);
    status = R2V_NO_MEMORY;
  }
  vrFreeVrRecogParam(param);
  vrSetErrorHandler(previous);
  return status;
}
