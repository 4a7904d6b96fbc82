// The output file of a program's run. It is written as a temporary file beside
// its target and renamed over the target only when the run succeeded,
// so a failure never leaves a partial file and never harms a file already
// there. A device or a pipe named as the output is written directly.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

// Bytes the C stream gathers before it writes: a page of tens of megabytes
// goes out in a few dozen writes, not thousands.
constexpr size_t OUTPUT_FILE_BUFFER_BYTES = size_t(1) << 20;

struct OutputFile {
  FILE* file = nullptr;
  std::string target;     // the path that receives the output (a link's target)
  std::string temporary;  // empty when the target is written directly
  std::unique_ptr<char[]> buffer;  // the stream's buffer, kept until it is closed
};

// 1 with out->file open for writing; 0 with errno set when the target exists
// and may not be written, is a folder, or no file can be made beside it.
int32_t OpenOutputFile(const char* path, OutputFile* out);
// Closes the file and puts it in place; 0 when the close or the rename failed,
// and then nothing is left behind.
int32_t CommitOutputFile(OutputFile* out);
// Closes the file and removes what was written (a device or pipe is only closed).
void DiscardOutputFile(OutputFile* out);

// 1 when the path names the open file itself (same device and inode).
int32_t SameFile(FILE* file, const char* path);
// 1 when both paths name one existing file (links followed, same device and inode).
int32_t SamePath(const char* a, const char* b);
