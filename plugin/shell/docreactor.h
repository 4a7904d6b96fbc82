// The document-manager reactor: a closing document first offers to save its
// modified images, and every close or switch of documents resets the raster
// editor (the switch also re-reads the configuration).
#pragma once

#include "host/app/session.h"

class GCDocReactor : public host::DocManagerReactor {
public:
  void documentToBeDestroyed(host::Document &doc) override;
  void documentLockModeChanged(host::Document &doc, host::LockMode previous, host::LockMode current,
                               const std::string &globalCommandName) override;
  void documentBecameCurrent(host::Document &doc) override;
  void documentToBeActivated(host::Document &doc) override;
  void documentToBeDeactivated(host::Document &doc) override;
};

void InstallDocReactor();
// Nothing when none is installed.
void RemoveDocReactor();
// The installed reactor, or null (tests).
GCDocReactor *DocReactor();
