// The TIFF family's row of the format-driver table: one driver for the six
// format ids 10 (one T.6 strip), 15 and 17 (T.6 strips), 22 (uncompressed
// strips), 23 (T.4 one-dimensional strips) and 27 (T.6 tiles of 512 x 512).
// They read alike: one bi-level page of a TIFF file, chosen through the read
// page callback, from strips or tiles, uncompressed, PackBits, modified
// Huffman, T.4 1-D or T.6, in either fill order and byte order. A page
// written through the write page callback can replace one page of an
// existing multi-page file.
#pragma once

#include <cstdio>

#include "korvane/rio/rcb.h"

// The user data by which a page's description travels from the reader to a
// writer: five NUL-terminated strings one after the other, "Tiff", the
// DocumentName, the PageName (empty when the page has none), the page number
// and the page count in decimal. Made with malloc; it belongs to whoever
// takes it out of the RCB.
constexpr char TIF_DESCRIPTION_TAG[] = "Tiff";
// Longest DocumentName or PageName the reader takes, and so the longest
// description it makes: a block handed to a writer without its size is never
// read beyond this.
constexpr uint64_t TIF_MAX_NAME = 65535;
constexpr uint64_t TIF_DESCRIPTION_MAX_BYTES =
    sizeof TIF_DESCRIPTION_TAG + 2 * (TIF_MAX_NAME + 1) + 2 * 7;

// drvOpen: the read and/or write tifState and rioCodecState of the RCB's TIFF
// side(s); -3. The writer also fixes its layout here (rows per strip from
// "VYR_STRIPS", tiles for format 27).
rioStatus tifOpen(RCB* rcb, const rioFormatDriver* table = nullptr);
// drvReadHeader: chooses the page, interprets its IFD, fills the RCB.
rioStatus tifReadHeader(RCB* rcb, const rioFormatDriver* table = nullptr);
// drvWriteHeader: takes the description from the RCB's user data; the file
// itself is begun with the first row, so a page closed without rows leaves
// its output untouched.
rioStatus tifWriteHeader(RCB* rcb, const rioFormatDriver* table = nullptr);
// drvInitLines: row buffers for the compression of the TIFF side.
rioStatus tifInitLines(RCB* rcb, const rioFormatDriver* table = nullptr);
// drvReadLine: the next row of the page into sline; 0, -1 at the end.
rioStatus tifReadLine(RCB* rcb, const rioFormatDriver* table = nullptr);
// drvWriteLine: codes sline as the next row.
rioStatus tifWriteLine(RCB* rcb, const rioFormatDriver* table = nullptr);
// drvFinishWrite: the last strip or band, the tables that depend on the rows
// written, and the pages after a replaced one.
rioStatus tifFinishWrite(RCB* rcb, const rioFormatDriver* table = nullptr);
// drvClose: frees both tifStates, then the row-count check of rioG4Close.
rioStatus tifClose(RCB* rcb, const rioFormatDriver* table = nullptr);

// Replacing a page of a file in place. The write page callback names the old
// file, so the new version must be written elsewhere: tifOpenReplacement
// creates a temporary file beside `path` (with the old file's permissions;
// the name goes to temporaryPath, `size` bytes); tifCommitReplacement closes
// it and, when `complete` is set and the close succeeded, renames it over
// `path`; otherwise it removes it, so a failure never touches the old file.
// The commit answers 0 (also for an abandoned replacement) or the C
// library's error number.
FILE* tifOpenReplacement(const char* path, char* temporaryPath, size_t size);
rioStatus tifCommitReplacement(FILE* file, const char* temporaryPath, const char* path,
                               int32_t complete);
