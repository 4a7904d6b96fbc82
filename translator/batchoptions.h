// The options of imgconvert's batch form (arguments beginning with "--"), as
// parsed from the command line before any of them touches the dialog.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "translator/terminalui.h"

struct BatchOptions {
  std::optional<int32_t> format;
  std::optional<std::string> outputFolder;
  bool useInputDirectory = false;
  std::optional<std::string> dpi;
  bool originalDpi = false;
  std::optional<std::string> xdpi;
  std::optional<std::string> ydpi;
  bool originalResolutions = false;
  std::string port;  // "LPT1:" and so on
  OverwriteAnswer overwrite = OverwriteAnswer::Ask;
  std::vector<std::string> files;
  bool listFormats = false;
  bool saveSettings = false;
  bool showSettings = false;
  bool resetSettings = false;
};

// The two forms, as messages name them.
extern const char* const kFirstForm;
extern const char* const kBatchForm;

// Fills the options; an error text, or nothing when they are sound.
std::optional<std::string> ParseBatchOptions(int argc, char** argv, BatchOptions& o);
