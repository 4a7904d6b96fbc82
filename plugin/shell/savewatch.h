// The save tracker, in the form the module's start needs now: the "SAVER"
// service and the progress callback at start-up, and the editor reactor
// that ends the module's command state whenever any host command ends.
#pragma once

// Registers the service "SAVER" and hands the progress callback to the
// vectorizer.
void RegisterSaverService();
// At the load of a drawing that is the only open document.
void InstallSaveWatch();
// At unload: the tracker, the service and the display's row buffer go.
void UnloadSaveWatch();
// The save message: the tracker's last-save version becomes 0.
void SaveWatchSaved();
// 1 while the tracker exists.
int SaveWatchInstalled();
