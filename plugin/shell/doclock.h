// The document activation lock: keeps the user from switching documents
// while one of the module's commands runs, without ever enabling activation
// that another party disabled. Each answers 0 (and does nothing) when the
// host has no document manager, else 1.
#pragma once

int LockDocActivation();
int UnlockDocActivation();
int ResetDocActivation();
