// The automatic raster snap: an input context reactor on the current
// document's input point manager installs the raster point filter at the
// start of each point request (while the auto-snap is on) and removes it at
// the end, giving back any filter that was registered before ours.
#pragma once

// Attached when an image becomes active, detached by GINACTIVE; 1 on success.
int AttachRasterPointFilter();
int DetachRasterPointFilter();

// Called by the reactor; 1 on success (also when there is nothing to do).
int InstallPointFilter();
int RemovePointFilter();
// A transparent snap asks its own picks: the filter leaves them alone.
void SuspendPointFilter();
void ResumePointFilter();
int PointFilterSuspended();
