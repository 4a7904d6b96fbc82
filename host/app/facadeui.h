// The dialog and message-box calls a module makes, under the names the
// plug-in uses (DCL tile calls, a message box without owner window). They act
// on the running session's dialog runtime and boxes; callbacks are C++
// functions. Every call answers RTNORM, or RTERROR with no session or when
// the runtime refuses (the reason in the runtime's lastError()).
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/ui/dialogs.h"

using ads_hdlg = host::DialogId;

// Loads a DCL file found on the support path (a name with a folder is taken
// as given).
int ads_load_dialog(const char *file, int *dclId);
int ads_unload_dialog(int dclId);
int ads_new_dialog(const char *name, int dclId, host::TileCallback defaultAction, ads_hdlg *dialog);
// Opens the dialog at (x, y); (-1, -1) centres it.
int ads_new_positioned_dialog(const char *name, int dclId, host::TileCallback defaultAction, int x, int y,
                              ads_hdlg *dialog);
int ads_start_dialog(ads_hdlg dialog, int *status);
int ads_done_dialog(ads_hdlg dialog, int status);
// Closes the dialog with status and hands back where it stood.
int ads_done_positioned_dialog(ads_hdlg dialog, int status, int *x, int *y);
int ads_term_dialog();
int ads_set_tile(ads_hdlg dialog, const char *key, const char *value);
// The value into value (size bytes with its end); RTERROR when it does not fit.
int ads_get_tile(ads_hdlg dialog, const char *key, char *value, std::size_t size);
int ads_action_tile(ads_hdlg dialog, const char *key, host::TileCallback action);
int ads_mode_tile(ads_hdlg dialog, const char *key, int mode);
int ads_client_data_tile(ads_hdlg dialog, const char *key, std::intptr_t data);
int ads_start_list(ads_hdlg dialog, const char *key, int operation, int index);
int ads_add_list(const char *item);
int ads_end_list();
int ads_start_image(ads_hdlg dialog, const char *key);
int ads_fill_image(int x, int y, int width, int height, int colour);
int ads_vector_image(int x1, int y1, int x2, int y2, int colour);
int ads_end_image();
int ads_dimensions_tile(ads_hdlg dialog, const char *key, int *width, int *height);

// A message box without owner window: the button pressed (IDOK ...), or
// IDCANCEL with no session.
int acedMessageBox(const char *text, const char *caption, int style);
