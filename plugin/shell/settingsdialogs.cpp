// The conversion and rasterize settings dialogs.
#include "plugin/shell/settingsdialogs.h"

ConvertSettingsRecord ConvertSettings;
int WidthPicked = -1;
int RasterizeWidthMode = 3;
int TextAsShx = 1;
int KeepVectors = 1;

int ConvertSettingsDialog(int, double *, int) { return kSettingsCancel; }
int RasterizeDialog(double *) { return kSettingsCancel; }
