// Recognition parameter records and the pixel conversion of the CAD and MAP
// parameter modules.
#include "cr2vlib/vrparam.h"

#include <gtest/gtest.h>

#include "cr2vlib/tests/vrtest.h"
#include "cr2vlib/userparams.h"
#include "platform/heap.h"

namespace {

using vrtest::RecordReports;
using vrtest::reports;
using vrtest::WithMemory;

class RecogParam : public WithMemory {};

// A fresh CAD record is pinned field by field. The width limits match multiples of 5 capped at
// lineWidthMax: 5 to 30, then 35 and 40 both become 32, with 0xFFFF as the open last entry.
TEST_F(RecogParam, CadDefaults) {
  vrRecogParam* p = vrCreateVrRecogParam(1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->type, 1);
  EXPECT_EQ(p->dpi, 400);
  EXPECT_EQ(p->noiseMin, 0);
  EXPECT_EQ(p->noiseMax, 4);
  EXPECT_EQ(p->marker, 1);
  EXPECT_EQ(p->lineWidthMax, 32);
  EXPECT_EQ(p->spatialDistance, 0);
  const uint16_t widths[9] = {5, 10, 15, 20, 25, 30, 32, 32, 0xFFFF};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(p->lineWidths[i], widths[i]) << i;
  EXPECT_EQ(p->smallMin, 0);
  EXPECT_EQ(p->smallMax, 32);
  EXPECT_EQ(p->spare, 2);
  EXPECT_EQ(p->smallObjectMode, 2);
  EXPECT_EQ(p->spatialSelect, 0u);
  EXPECT_EQ(p->smoothing, 0);
  EXPECT_EQ(p->DesegVec, 1u);
  EXPECT_EQ(p->DesegArc, 1u);
  EXPECT_EQ(p->recognizeSymbols, 1u);
  vrFreeVrRecogParam(p);
}

// Type 1 is the only one compared against CAD here; 7 falls through to MAP and is stored as 2, so
// the caller's number is not kept. The widths follow the CAD pattern with a step of 3 and a cap of
// 20, so 21 and 24 both become 20.
TEST_F(RecogParam, AnyOtherTypeIsMap) {
  vrRecogParam* p = vrCreateVrRecogParam(7);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->type, 2);
  EXPECT_EQ(p->noiseMax, 2);
  EXPECT_EQ(p->lineWidthMax, 20);
  const uint16_t widths[9] = {3, 6, 9, 12, 15, 18, 20, 20, 0xFFFF};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(p->lineWidths[i], widths[i]) << i;
  EXPECT_EQ(p->smoothing, 2);
  EXPECT_EQ(p->word, 0);
  EXPECT_EQ(p->DesegVec, 0u);
  EXPECT_EQ(p->DesegArc, 0u);
  EXPECT_EQ(p->recognizeSymbols, 0u);
}

// A reset writes only its own list of fields, so a reused record can differ from a new one. Going
// from MAP to CAD leaves smoothing at 2, where a newly created CAD record has 0.
TEST_F(RecogParam, ResetKeepsUnlistedFields) {
  vrRecogParam* p = vrCreateVrRecogParam(2);
  p->spatialDistance = 9;
  p->spatialSelect = 5;
  p->noiseMin = 3;
  vrResetVrRecogParam(p, 1);
  EXPECT_EQ(p->type, 1);
  EXPECT_EQ(p->noiseMin, 0);
  EXPECT_EQ(p->spatialDistance, 9);
  EXPECT_EQ(p->spatialSelect, 5u);
  EXPECT_EQ(p->smoothing, 2);  // not written for CAD
  EXPECT_EQ(p->DesegVec, 1u);
  vrSetLineWidths(p, 1, 2, 3, 4, 5, 6, 7, 8, 9);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(p->lineWidths[i], i + 1);
}

TEST_F(RecogParam, OutOfMemoryIsReported) {
  int status = vrRunGuarded([] {
    // Fails the first allocation after this call. No recording handler is installed, so the error
    // ends the guarded run and its code comes back as the status.
    heapFailAt(1);
    vrCreateVrRecogParam(1);
  });
  heapFailAt(0);
  EXPECT_EQ(status, 6);
  // The source name and line number are part of the expected text, so a change to either in the
  // report breaks this test.
  EXPECT_NE(log().find("in cr2vlib/source/vrparam, line 48 (fatal error level)\n"
                       "     vrCreateVrRecogParam() - out of memory\n"),
            std::string::npos);
}

TEST_F(RecogParam, EnvironmentEntries) {
  vrEnvironment* env = vrEnvironmentHandle(3);
  ASSERT_NE(env, nullptr);
  ASSERT_EQ(env->count, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(env->entries[i].recog->type, 1);
    const int32_t upload[7] = {1, 0, 1, 1, 0, 1, 1};
    for (int k = 0; k < 7; ++k) EXPECT_EQ(env->entries[i].upload->values[k], upload[k]);
  }
  vrFreeEnvironment(env);
}

// The recording handler returns, so the function itself has to give up cleanly after the failure.
// Whichever of the eight allocations fails, the result is null with exactly one report.
TEST_F(RecogParam, EnvironmentOutOfMemoryAtEveryStep) {
  RecordReports rec;
  for (long n = 1; n <= 8; ++n) {
    reports().clear();
    heapFailAt(n);
    EXPECT_EQ(vrEnvironmentHandle(3), nullptr) << n;
    // Ends the injected failure before the checks, which may allocate themselves.
    heapFailAt(0);
    ASSERT_EQ(reports().size(), 1u) << n;
    EXPECT_NE(reports()[0].message.find("out of memory"), std::string::npos);
  }
}

// Zero is a valid count and gives an empty environment that is still freed; only a negative count
// is refused with null and a report.
TEST_F(RecogParam, NegativeEnvironmentCountIsRefused) {
  RecordReports rec;
  EXPECT_EQ(vrEnvironmentHandle(-1), nullptr);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].message, "vrEnvironmentHandle() - invalid count");
  vrEnvironment* none = vrEnvironmentHandle(0);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->count, 0);
  vrFreeEnvironment(none);
}

TEST_F(RecogParam, UserRecords) {
  MAPPARAMS* m = CreateMAPPARAMS();
  R2VPARAMS* r = CreateR2VPARAMS();
  ASSERT_NE(m, nullptr);
  ASSERT_NE(r, nullptr);
  // 'I' is also the unit letter for which the parameter modules multiply a value by the dpi.
  EXPECT_EQ(m->units, 'I');
  EXPECT_STREQ(m->name, "Sarn");
  EXPECT_EQ(m->i9, 80);
  EXPECT_DOUBLE_EQ(m->lineWidths[2], 0.036);
  EXPECT_EQ(r->units, 'I');
  EXPECT_STREQ(r->name, "Sarn");
  EXPECT_EQ(r->i8, 32);
  EXPECT_DOUBLE_EQ(r->d6, 1.0);
}

class MapParams : public WithMemory {
 protected:
  void SetUp() override {
    WithMemory::SetUp();
    // Converted pixels outlive a test, so they are marked stale here to make the first read of
    // each test convert with its own units and dpi.
    set_mapparam_stale();
  }
};

// 'M' divides by 25.4 before the dpi is applied: 2.0 / 25.4 * 400 = 31.5, just under the half,
// gives 31. 'I' multiplies by the dpi, and 'P' takes the value as pixels. Halves round away from
// zero, so 7.5 gives 8 and -7.5 gives -8, and results outside the int range stop at its limits.
TEST_F(MapParams, ConversionByUnits) {
  const struct {
    char units;
    double value;
    double dpi;
    int pixels;
  } cases[] = {{'M', 2.0, 400, 31}, {'I', -0.3, 400, -120}, {'I', 0.0012, 400, 0},
               {'I', 0.01, 300, 3}, {'P', 7.5, 400, 8},     {'P', -7.5, 400, -8},
               {'I', 1e30, 400, 2147483647}, {'I', -1e30, 400, -2147483647 - 1}};
  for (const auto& c : cases) {
    set_mapparam_units(c.units);
    set_mapparam_val(MAP_NOISE_MAX, c.value);
    set_mapparam_stale();
    EXPECT_EQ(get_mapparam(MAP_NOISE_MAX, c.dpi), c.pixels) << c.units << " " << c.value;
  }
}

TEST_F(MapParams, ConvertedValuesIgnoreLaterDpiUntilStale) {
  set_mapparam_units('I');
  set_mapparam_val(MAP_LINE_WIDTH_MAX, 0.05);
  const double widths[8] = {0.01, 0.02, 0.03, 0.04, 0.05, 0.06, 0.07, 0.08};
  set_mapparam_widths(widths);
  EXPECT_EQ(get_mapparam(MAP_LINE_WIDTH_MAX, 400), 20);
  EXPECT_EQ(get_mapparam(MAP_LINE_WIDTH_MAX, 200), 20);
  // The first read at 400 dpi converted the widths along with the single values, so the 100 passed
  // here has no effect: 0.01 * 400 = 4 and 0.08 * 400 = 32.
  int* w = get_mapparam_widths(0, 100);
  EXPECT_EQ(w[0], 4);
  EXPECT_EQ(w[7], 32);
  set_mapparam_stale();
  EXPECT_EQ(get_mapparam(MAP_LINE_WIDTH_MAX, 200), 10);
  // The same holds after the stale mark: the read at 200 dpi fixed the widths too, so 0.08 gives
  // 16 and not 32.
  EXPECT_EQ(get_mapparam_widths(0, 400)[7], 16);
}

// These two ids hold plain integers: the fraction is cut off, not rounded, and neither units nor
// dpi take part.
TEST_F(MapParams, IntValuesStoredTruncated) {
  set_mapparam_units('I');
  set_mapparam_val(MAP_SMOOTHING, 3.9);
  set_mapparam_val(MAP_SMALL_MODE, 1.2);
  EXPECT_EQ(get_mapparam(MAP_SMOOTHING, 123), 3);
  EXPECT_EQ(get_mapparam(MAP_SMALL_MODE, 999), 1);
  set_mapparam_bol(3, 1);
  EXPECT_EQ(get_mapparam_bol(3, 400), 1);
}

TEST_F(MapParams, IllegalIdsReachTheHandler) {
  // Valid units keep conversion from adding reports of its own to the five counted below.
  set_mapparam_units('I');
  RecordReports rec;
  set_mapparam_val(8, 1.0);
  set_mapparam_bol(1, 1);
  // An illegal id still returns a value once the handler returns: 1 for a number, 0 for a flag.
  EXPECT_EQ(get_mapparam(-1, 400), 1);
  EXPECT_EQ(get_mapparam_bol(6, 400), 0);
  get_mapparam_widths(1, 400);
  ASSERT_EQ(reports().size(), 5u);
  EXPECT_EQ(reports()[0].message, "set_mapparam_val() - illegal param id");
  EXPECT_EQ(reports()[1].message, "set_mapparam_bol() - illegal param id");
  EXPECT_EQ(reports()[2].message, "get_mapparam() - illegal param id");
  EXPECT_EQ(reports()[3].message, "get_mapparam - invalid param id");
  EXPECT_EQ(reports()[4].message, "get_mapparam - invalid param id");
  for (const auto& r : reports()) EXPECT_EQ(r.level, 4);
  EXPECT_EQ(vrLastErrorCode, 7);
  EXPECT_NE(log().find("in cr2vlib/source/mapparam, line 214 (severe warning level)"),
            std::string::npos);
}

TEST_F(MapParams, InvalidUnitsEndARunOrGiveOne) {
  set_mapparam_units(0);
  set_mapparam_val(MAP_NOISE_MIN, 0.5);
  // The run ends at the first bad value, before the conversion counts as done, so the next read
  // tries again from the start.
  EXPECT_EQ(vrRunGuarded([] { get_mapparam(MAP_NOISE_MIN, 400); }), 7);
  RecordReports rec;
  EXPECT_EQ(get_mapparam(MAP_NOISE_MIN, 400), 1);
  EXPECT_EQ(get_mapparam_widths(0, 400)[3], 1);
  // All fourteen come from the first read, which converts everything at once; the widths read
  // after it finds converted values and reports nothing. The two integer ids are not converted and
  // so are not among the six.
  EXPECT_EQ(reports().size(), 14u);  // six values and eight widths
  EXPECT_EQ(reports()[0].message, "get_param - invalid Units");
  EXPECT_NE(log().find("in cr2vlib/source/mapparam, line 97"), std::string::npos);
}

// No stale mark is needed in a SetUp here, because setting a CAD value already makes the next read
// convert.
class CadParams : public WithMemory {};

// Stands ahead of the test that sets 'M', since the units must still be unset when this one reads.
TEST_F(CadParams, NeverSetMeansInvalidUnits) {
  RecordReports rec;
  EXPECT_EQ(get_param(CAD_NOISE_MAX, 400), 1);
  ASSERT_FALSE(reports().empty());
  EXPECT_EQ(reports()[0].message, "get_param - invalid Units");
  EXPECT_NE(log().find("in cr2vlib/source/cadparam, line 104"), std::string::npos);
}

TEST_F(CadParams, SetValuesConvertAtTheNextRead) {
  set_param_units('M');
  set_param_val(CAD_LINE_WIDTH_MAX, 2.0);
  set_param_val(CAD_SMALL_MODE, 2.7);
  set_param_bol(1, 1);
  EXPECT_EQ(get_param(CAD_LINE_WIDTH_MAX, 400), 31);
  EXPECT_EQ(get_param(CAD_LINE_WIDTH_MAX, 800), 31);
  EXPECT_EQ(get_param(CAD_SMALL_MODE, 400), 2);
  EXPECT_EQ(get_param_bol(1, 400), 1);
  // Storing the same value again is enough to drop the old conversion: the read at 800 dpi gave 31
  // before and now gives 2.0 / 25.4 * 800 = 62.99, rounded to 63.
  set_param_val(CAD_LINE_WIDTH_MAX, 2.0);
  EXPECT_EQ(get_param(CAD_LINE_WIDTH_MAX, 800), 63);
  RecordReports rec;
  EXPECT_EQ(get_param(8, 400), 1);
  EXPECT_EQ(get_param_bol(7, 400), 0);
  get_param_widths(2, 400);
  ASSERT_EQ(reports().size(), 3u);
  EXPECT_EQ(reports()[0].message, "get_param() - illegal param id");
  EXPECT_EQ(reports()[1].message, "get_param - invalid param id");
  EXPECT_EQ(reports()[2].message, "get_param - invalid param id");
}

}  // namespace
