// Entering text on the command line as if the user typed it (the raster
// snap enters the snapped point this way).
#pragma once

// Types text and then a blank, which ends it as an answer.
void SendCommandLine(const char *text);
