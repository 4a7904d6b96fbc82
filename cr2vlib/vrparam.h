// Recognition parameters: the record every vectorizer stage takes its tuning
// from (sizes in pixels of the picture being converted), and the user-level
// CAD and MAP parameter modules that hand out their values in pixels.
#pragma once

#include <cstdint>

enum : uint8_t { VR_CAD = 1, VR_MAP = 2 };

struct vrRecogParam {
  uint8_t type;             // 1 CAD, 2 MAP
  int16_t dpi;
  int16_t noiseMin;
  int16_t noiseMax;
  uint16_t marker;          // always 1
  int16_t lineWidthMax;
  int16_t spatialDistance;
  uint16_t lineWidths[9];   // ascending, ended by 0xFFFF
  int16_t smallMin;
  int16_t smallMax;
  int16_t spare;
  int16_t smallObjectMode;  // 0 dropped, 1 kept unvectorised, 2 vectorised
  uint32_t spatialSelect;
  int16_t smoothing;
  int32_t word;
  uint32_t DesegVec;
  uint32_t DesegArc;
  uint32_t recognizeSymbols;
};

struct vrUploadParam {
  int32_t values[7];
};

struct vrEnvironmentEntry {
  uint16_t words[4];
  vrUploadParam* upload;
  vrRecogParam* recog;
};

struct vrEnvironment {
  int16_t count;
  vrEnvironmentEntry* entries;
};

vrRecogParam* vrCreateVrRecogParam(uint8_t type);
void vrResetVrRecogParam(vrRecogParam* param, uint8_t type);
void vrSetLineWidths(vrRecogParam* param, uint16_t w0, uint16_t w1, uint16_t w2, uint16_t w3,
                     uint16_t w4, uint16_t w5, uint16_t w6, uint16_t w7, uint16_t w8);
void vrFreeVrRecogParam(vrRecogParam* param);

vrUploadParam* vCreateVrUploadParam();
void vFreeVrUploadParam(vrUploadParam* param);
vrEnvironment* vrEnvironmentHandle(int16_t count);
void vrFreeEnvironment(vrEnvironment* env);
