// Whether a path names a regular file this process can read: the test the
// configuration and the text-recognition settings make of the files named.
#pragma once

int IsReadableFile(const char *path);
