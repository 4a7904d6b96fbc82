// The configuration file reader (body follows).
#include "plugin/shell/config.h"

#include "plugin/commands/layerstate.h"

int ReadConfigFile(RastLayerState *record) { return ReadConfigFileNamed(record, kConfigFileName); }
int ReadConfigFileNamed(RastLayerState *record, const char *) { return SetSettingsDefaults(record, nullptr); }
double ParseConfigLength(const char *, const RastLayerState *) { return 0; }
