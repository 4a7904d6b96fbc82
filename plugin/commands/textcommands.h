// The text-recognition commands and hooks the module calls: the three
// command bodies, the shutdown at the close of the last document and the
// training dialog.
#pragma once

#include <string>

int GTCONFIG(int flag);
int GTCONVRT(int flag);
int GTRAIN(int flag);
// Saves changed recognition fonts and the user dictionary when save is
// non-zero, then frees the font list.
void textRecognitionShutdown(int save);
// The DCL dialog "textTrain": the characters and orientation chosen; the
// dialog status (1 OK, 0 cancelled or not opened).
int doTextTrainDialog(int dclId, std::string *characters, int *orientation);
