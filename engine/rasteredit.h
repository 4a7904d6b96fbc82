// The edit engine's single entry: every change of a raster is one RasterEdit
// call with a command code and that command's record (null for the codes that
// take none). The status is 0 or a message number of the caller's catalogue.
#pragma once

#include <cstdint>

#include "engine/reditcodes.h"
#include "engine/reditrecords.h"
#include "engine/reditvecrecords.h"

int32_t RasterEdit(int32_t code, void* handle);

// Statuses (message numbers) that the engine's own logic produces.
enum : int32_t {
  REDIT_OK = 0,
  REDIT_ST_OUT_OF_MEMORY_MODE = 1,
  REDIT_ST_WRITE_FAILED = 6,
  REDIT_ST_NOTHING = 7,
  REDIT_ST_SIZE = 9,
  REDIT_ST_PREVIOUS_AFTER_PICK = 15,
  REDIT_ST_FILE_NAME = 19,
  REDIT_ST_NO_IMAGE = 20,
  REDIT_ST_BAD_CREATE_SIZE = 23,
  REDIT_ST_FAILED = 24,
  REDIT_ST_NOT_RASTER = 25,
  REDIT_ST_READ_WARNING = 26,
  REDIT_ST_NO_MEMORY = 27,
  REDIT_ST_ROTATION_FAILED = 28,
};

// The highest raster layer index the engine accepts.
constexpr int32_t REDIT_MAX_RASTER_LAYER = 4095;
