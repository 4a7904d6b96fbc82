// Reporting engine statuses and system errors on the command line.
#pragma once

// Shows main-catalogue message number status (an alert box with dialogs in
// use, else the command line and a bell); statuses 1 and 21 (out of memory)
// mark the current raster failed. No system text: an engine status carries
// no system error, and one left over from an earlier call would mislead.
void ReportError(int status);
// The system's text of code on a line of its own; nothing for 0.
void ReportOsError(int code);
// ReportOsError of errno, for a caller right after the system call that
// failed; errno is cleared.
void ReportLastOsError();
