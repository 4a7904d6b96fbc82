// The save tracker: an editor reactor that saves the modified images when
// the drawing is saved, releases the module's command state at the end of
// every host command and notices QUIT, CLOSE and EXIT; the "SAVER" service
// and class; and the LISP function "lastsave".
#pragma once

#include <string>

#include "host/app/session.h"

class SaveWatch : public host::EditorReactor {
public:
  ~SaveWatch() override;
  void beginSave(host::Database &db, const std::string &intendedName) override;
  void saveComplete(host::Database &db, const std::string &actualName) override;
  // A save that fails takes its entry out of the drawing too.
  void abortSave(host::Database &db) override;
  void commandWillStart(const std::string &globalName) override;
  void commandEnded(const std::string &globalName) override;
  void commandCancelled(const std::string &globalName) override;
  void commandFailed(const std::string &globalName) override;

  // The drawing version the last save wrote; 0 before it and at the start
  // of every save.
  int lastSaveVersion = 0;
  // 1 from the start of QSAVE, SAVE or SAVEAS until the next command starts.
  int saveCommandRunning = 0;
};

// Creates the "Saver" class and registers the service "SAVER"; hands the
// progress callback to the vectorizer.
void RegisterSaverService();
// At the load of a drawing that is the only open document.
void InstallSaveWatch();
// At unload: the tracker, the service, the class and the display's row
// buffer go.
void UnloadSaveWatch();
// The save message: the tracker's last-save version becomes 0.
void SaveWatchSaved();
// 1 while the tracker exists.
int SaveWatchInstalled();
// The tracker, or null.
SaveWatch *SaveWatchTracker();
// Names the format the images are saved in and saves the modified images.
void ReportSaveFormat();
// The main-catalogue text naming a save format code.
int SaveFormatText(int formatCode);
// "lastsave": the last-save version, nil above 32766, no value without a
// tracker.
int LastSaveFunction();
