// Typing into the command line from a module, as another window of the
// program would: the characters are read by the next prompts before the
// script goes on.
#pragma once

// Appends chars to what the command line has been typed; a blank or a
// newline ends an answer. RTNORM, or RTERROR without a session.
int acedTypeAhead(const char *chars);
