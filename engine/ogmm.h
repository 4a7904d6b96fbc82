// The vectorizer's object memory as the engine uses it: created once by the
// outermost counted call, destroyed when the last one ends.
#pragma once

// 1 when the object memory exists or was made, 0 when it cannot be made.
int VYR_initOGMMPool(void);
void ogmmDestroy(void);
// Whether the object memory exists (for the engine's tests).
bool ogmmPoolExists();
