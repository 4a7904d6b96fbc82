// Files, paths and folders the plug-in shares: finding files on the support
// path, free names for temporary and new files, testing and removing files,
// splitting and joining paths, a pair of numbers from a setting, opening a
// file for the user (through the host's help opener, never a shell), the
// user's data folder and the small memory helpers of the text commands.
// Paths are UTF-8 in buffers of PathBufferSize bytes; '/' separates folders
// ('\\' is also taken where a path may come from another system).
#pragma once

#include <cstddef>

inline constexpr size_t PathBufferSize = 1024;

// Finds name on the support path into result (PathBufferSize bytes): RTNORM
// when found, RTERROR when not found or the name or path is not valid text.
int vyr_FindFile(const char *name, char *result);
// The same with the caller's buffer size.
int FindFileWide(const char *name, char *result, size_t size);

int FileExists(const char *path);         // 1 when something exists there
int IsReadWritable(const char *path);     // 1 when readable and writable
int RemoveFileIfExists(const char *path); // 1 when gone afterwards
// Opens the file with the desktop's opener through the host (no shell); 1
// when the request was taken.
int OpenWithShell(const char *path);

// Free names: numbers 1 to 9998 are tried in order, the first name that no
// file has is taken. All write at most PathBufferSize bytes.
// "<prefix>i<n>.<ext>", the prefix a name in the temporary folder, else
// fallbackPrefix. 1, or 0 when none is free.
int MakeTempImageName(char *out, const char *extension, const char *fallbackPrefix);
// buffer holds a folder ending in its separator; becomes "<folder>vyr<n>.tif"
// for the first n whose file this call creates (empty, created exclusively:
// the caller owns it and removes it when unused). 1, or 0 when none can be
// created (the buffer unchanged).
int MakeTempTifName(char *buffer);
// When a file named path exists, the extension of the path's last component
// (or its end when it has none) becomes "<n>.<extension>" for the first n
// that is free; folders are never changed. 1 when the path names no file
// afterwards, 0 when all 9998 were taken (the last candidate stays).
int MakeUniqueFileName(char *path, const char *extension);

// 1 when the name can stand as one file name: not empty, not "." or "..",
// without separators ('/', '\\') and control characters.
int IsPlainFileName(const char *name);

// Cuts the path after its last separator; unchanged without one.
void StripFileName(char *path);
// out = part1 part2 part3 part4 (null parts count as empty), cut to fit
// PathBufferSize bytes; 1 when it all fit.
int JoinPath4(char *out, const char *part1, const char *part2, const char *part3,
              const char *part4);
// drive is always empty; folder up to and including the last separator (as
// written); name up to the last '.' of the rest; extension from that dot, at
// most 10 bytes. Each out buffer holds PathBufferSize bytes (null: skipped).
void SplitPath(const char *path, char *drive, char *folder, char *name, char *extension);
// 1 when folder+name (one trailing separator removed) is empty, a bare drive
// ("c:") or exists.
int PathExists(const char *folder, const char *name);
// Two numbers around the first of the separator characters: 1 with both
// stored, 0 without a separator or when either reads as NaN.
int ParseRealPair(double *first, double *second, const char *text, const char *separators);

// The user's documents folder (XDG) into out (PathBufferSize bytes); 1 when
// known.
int GetDocumentsFolder(char *out);
// Creates the folder and its parents; 1 when it exists afterwards.
int CreateFolder(const char *path);
// <documents>/VYR/BREL<text 568>/<text 1200>, created; 0 when not possible.
int MakeUserDataFolder(char *out);
// Makes the user data folder the settings template's output folder; 1 when
// done.
int UseUserDataFolder();

void *MemCalloc(size_t count, size_t size);
void MemFree(void *block);
void FreeStringArray(char **array, int count);
