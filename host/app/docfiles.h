// The document's ties to the other host parts: reading and writing its
// drawing file, making its editor, and the drawing-name variables.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace host {

class Database;
class Document;
class Editor;
class UcsProvider;
class SelectionProvider;

// The drawing at path; null with *error naming the file (and line) when it
// cannot be read. Parts left out are added to *warnings.
std::unique_ptr<Database> readDrawing(const std::string &path, std::string *error,
                                      std::vector<std::string> *warnings);
// db written to path as DXF, beside it first and renamed over it. False with
// *error naming the file; the file is then as it was.
bool writeDrawing(const Database &db, const std::string &path, std::string *error);

// The document's editor wired to the session (answers, output, transparent
// commands, commands run by commands), reading its UCS through *ucs and
// finding entities through *selection (both made here, kept by the document).
std::unique_ptr<Editor> makeDocumentEditor(Document &doc, std::unique_ptr<UcsProvider> *ucs,
                                           std::unique_ptr<SelectionProvider> *selection);

// DWGNAME and DWGPREFIX from the document's title and file.
void setDrawingNameVariables(Document &doc);

} // namespace host
