// The configuration file "vyrrast.cfg" on the support path: built-in
// defaults, then one key = value per line, key names from the main
// catalogue. Bad lines are reported on the command line and skipped.
#pragma once

struct RastLayerState;

inline constexpr const char *kConfigFileName = "vyrrast.cfg";

// Defaults, then the file when it is found; 1 when done (with or without a
// file), 0 when the defaults could not be set.
int ReadConfigFile(RastLayerState *record);
// The same with another file name (searched like the configuration file;
// a name with a folder is taken as given).
int ReadConfigFileNamed(RastLayerState *record, const char *name);
// A length of the file in inches: lenient (no number, negative or infinite
// is 0), divided by 25.4 when record's units are millimetres.
double ParseConfigLength(const char *text, const RastLayerState *record);
