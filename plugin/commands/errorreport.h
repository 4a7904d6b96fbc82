// Reporting engine statuses and system errors on the command line. The
// command prologue's full error report comes with the commands; this is the
// part the shell needs now.
#pragma once

// Prints main-catalogue message number status; statuses 1 and 21 (out of
// memory) are the ones that mark a raster failed once rasters exist.
void ReportError(int status);
// Prints the system's text of the last error (errno) on a line of its own,
// when there is one, and clears it.
void ReportLastOsError();
