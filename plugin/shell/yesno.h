// The yes/no question on the command line: the question's text on a line of
// its own, then the yes/no keywords asked with prompt text 134.
#pragma once

// 1 for Yes, 0 for No, a cancel or the end of the script; Enter gives
// enterAnswer.
int AskYesNo(int questionText, int enterAnswer);
