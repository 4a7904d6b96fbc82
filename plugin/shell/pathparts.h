// Comparing parts of two paths (folder, name, extension) without regard to
// case; the rest of the file-name prompting comes with its issue.
#pragma once

// 1 when every part whose flag is 1 is non-empty in both paths and equal
// ignoring case; 0 otherwise or when a path is null.
int SamePathParts(const char *path1, const char *path2, int folder, int name, int extension);
