// The module's entry point and its start-up: the host sends every life-cycle
// message to acrxEntryPoint. There is no DLL entry on this platform: what a
// Windows DLL entry would do at attach (keep the instance, attach resources)
// has nothing to do here, and static initialisation gives every global its
// value at load.
#pragma once

extern "C" __attribute__((visibility("default"))) int acrxEntryPoint(int message, void *packet);

// The work of the init-application message; 0.
int InitApplication(int *error);
// First-document load: the host's version, the command group, the raster
// layers; RTNORM.
int OnDocumentLoaded();
// Pixel transform back to scale 1 at (0, 0), then the configuration again.
void ReloadSettings();
// The progress callback handed to the vectorizer.
int SetProgressMeterPos(int position);

// The texts of the prompt-file error (fixed: no catalogue can be read then).
inline constexpr const char *PromptFileErrorLine = "Prompt file error, rasedit.arx must be reloaded.\n";
inline constexpr const char *PromptFileErrorAlert =
    "Support files could not be accessed.  Users must have poweruser privileges to run this "
    "application.  Exiting.";
inline constexpr const char *PromptFileErrorCaption = "Plenvo Alert";
