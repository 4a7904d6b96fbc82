// Taking the images out of a PDF file and attaching each of them
// (GPDFATTACH), through the host's PDF image reader.
#pragma once

#include <string>

// The open-file dialog with the filter: the chosen path and, when there is
// one, its title (name without folder and extension) and extension (with
// its dot); cancel leaves all three empty.
void AskOpenFile(std::string *path, std::string *title, std::string *extension, const char *filter);
void AskPdfOpenFile(std::string *path, std::string *title, std::string *extension);
// Appends the separator the path already uses ('\' before '/') unless it
// ends with it or has none (a backslash only at its start counts as none).
void AppendPathSeparator(std::string *path);
// Asks for the PDF and extracts its images beside the drawing's images.
void PdfAttachImages();
// Writes every image of the PDF as "<base>_<k><extension>" (a free name:
// an existing file is never replaced) and attaches it on the settings'
// image layer. 0 when at least one image was written; 2 otherwise, with
// *message the last error text shown (empty when none).
int PdfExtractImages(const std::string &pdfPath, const std::string &base, std::string *message);
