// The two message catalogues: every user-visible text of the plug-in is a
// number in the main catalogue (brel.pmt) or the dialog catalogue
// (breldlg.pmt), both found on the support path. This header holds the
// tables, their loading, the lookups with their fixed fallbacks, the text
// conversions of the plug-in and the lead-byte test.
//
// The plug-in's narrow and wide texts are both UTF-8: a conversion checks that
// its input is valid UTF-8 and copies it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// One catalogue: texts[n] is text number n, texts[count] is null.
struct PromptTable {
  int count = 0;
  const char *const *texts = nullptr;

  PromptTable() = default;
  PromptTable(const PromptTable &) = delete;
  PromptTable &operator=(const PromptTable &) = delete;

  // The storage behind texts (built once, never changed).
  std::vector<std::string> storage;
  std::vector<const char *> pointers;
};

// The loaded tables; null until loaded (and after a failed load).
extern PromptTable *MainPromptTable;
extern PromptTable *DialogPromptTable;

// Load a catalogue from the support path; 1 when loaded, 0 on failure (with
// the failure printed). The dialog catalogue is loaded first. The main one
// then fills the keyword tables and command names and reads the settings.
// Loading again replaces the table; the old one is kept alive (texts handed
// out earlier stay valid).
int LoadDialogPrompts();
int LoadMainPrompts();

// Builds a table from an open catalogue file; null on failure.
std::unique_ptr<PromptTable> LoadPromptTable(std::FILE *file);

// The text of number n; "Prompt Table non-existent!" without a table,
// "Prompt out of range of table!" for a number outside it. Never null; the
// text belongs to the table.
const char *GetPromptText(const PromptTable *table, int n);
const char *PromptText(int n);    // main catalogue
const char *DlgPromptText(int n); // dialog catalogue

// Conversions between the plug-in's "ANSI" and "wide" texts (both UTF-8).
// Buf: into a buffer of capacity elements (with its terminating zero); null
// on invalid input or when it does not fit (WideToAnsiBuf empties the buffer).
// Dup: a malloc'ed copy the caller frees, or null.
char *AnsiToWideBuf(const char *text, char *buffer, size_t capacity);
char *AnsiToWideDup(const char *text);
char *WideToAnsiBuf(const char *text, char *buffer, size_t capacity);
char *WideToAnsiDup(const char *text);

// Prints main-catalogue text 1131 (read) or 1130 (write) with the file name,
// then the system's text of the last error.
void ReportReadError(const char *fileName);
void ReportWriteError(const char *fileName);

// 1 when the code page is single-byte, else 1 when the byte starts a
// multi-byte character. For UTF-8: 1 for 0xC2..0xF4, else 0.
int IsSbcsOrLeadByte(unsigned char byte);

// Called by LoadMainPrompts; defined by the keyword tables, the command
// table and the configuration reader.
void FillKeywordTables();
void FillCommandNames();
// Clears the settings template's extension list and reads the configuration
// file into it (defaults first); 1 when done, 0 when the defaults failed.
int ReadStartupConfig();
