// The open and save file dialogs a module asks for, over the running
// session's boxes (scripted when headless).
#pragma once

#include "host/ui/boxes.h"

// RTNORM with the chosen path and filter in *result, RTCAN when the dialog
// was cancelled, RTERROR with no session.
int acedFileDialog(const host::FileDialogRequest &request, host::FileDialogResult *result);
