// The texts the recognition dialogs (the settings sheet, the word and
// character questions) ask the plug-in for by their own ids, from the dialog
// catalogue.
#pragma once

// The dialog-catalogue text paired with the dialog's text id, or null for an
// id without one (the dialog keeps its own text). The text belongs to the
// catalogue.
const char *textIdToPrompt(int id);
