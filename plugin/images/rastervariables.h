// The drawing's raster variables (image display quality).
#pragma once

// Quality draft for mode 1, else high; 0 when the variables cannot be opened.
int SetRasterVariables(int mode);
