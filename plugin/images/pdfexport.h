// Exporting the drawing's images to one PDF file, one page per image at the
// image's physical size (GPDFSAVE), through the host's PDF writer.
#pragma once

#include <string>

#include "host/db/objectid.h"

// The save-file dialog for the PDF: 1 with *path the chosen file (".pdf"
// appended unless its extension is PDF in any case) and *title its name,
// 0 when cancelled or empty. *path is the proposal on entry.
int AskPdfSaveFile(std::string *path, std::string *title);
// The proposed PDF path: the image folder (else the drawing's folder, else
// the working folder; never the file-system root) and the dictionary name
// of the bitonal image, else of the colour image, else "rasterImages",
// with ".pdf". A name that is no plain file name is passed over.
std::string ProposePdfPath(host::ObjectId bitonalId, host::ObjectId colorId);

// 1 when the document is open (the module's one), 0 after reporting why.
int PdfBeginDocument(const char *path, const char *author);
// A page for every image definition; 1, or 0 when the drawing has no image
// dictionary or it is empty. *pages counts the pages added.
int PdfAddAllImages(int *pages);
// The definition's image (its file's, when not loaded) to path as the image
// file type; 1 when written.
int CopyDefImageToFile(host::ObjectId defId, const char *path, int type);
// 0 when a page was added; 3 when the image could not be loaded; 2 after a
// writer exception.
int PdfAddImagePage(const char *path);
// 0 when the document was closed; -1 when none was open; the writer's
// error number when it could not be finished.
int PdfEndDocument(int pages);
// The notice page; 0, -1 without a document, 2 after a writer exception.
int PdfWriteEmptyPage();
