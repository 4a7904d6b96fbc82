// The host's PDF writer: one document at a time, pages sized one by one,
// images loaded from image files and placed at their natural size, and a
// line of text. Bitonal pictures travel as CCITT Group 4 data and JPEG files
// as their own JPEG data, so no picture is coded worse than its file; other
// pictures are compressed without loss. The document is written beside its
// target and renamed over it when finished, so a failure leaves whatever
// file was there.
//
// Operations that report failure by their result (beginDocument,
// loadImage) leave the number and message for errorNumber/errorMessage;
// the others throw PdfWriterError when misused or when the output fails.
#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "host/render/imagefile.h"

namespace host {

enum PdfWriterErrorNumber {
  PdfNoError = 0,
  PdfFileError = 1,   // the document's file cannot be made or written
  PdfImageError = 2,  // an image file cannot be read or placed
  PdfMemoryError = 3, // memory is short
  PdfUsageError = 4,  // an operation out of its order
};

class PdfWriterError : public std::runtime_error {
public:
  PdfWriterError(int number, const std::string &message) : std::runtime_error(message), number_(number) {}
  int number() const { return number_; }

private:
  int number_;
};

class PdfWriter {
public:
  PdfWriter();
  ~PdfWriter(); // an unfinished document is dropped: its target stays as it was
  PdfWriter(const PdfWriter &) = delete;
  PdfWriter &operator=(const PdfWriter &) = delete;

  // Starts the document that endDocument puts at path; false when its
  // folder cannot take a file.
  bool beginDocument(const std::string &path);
  // Document information: "Creator", "Author", "Title", "Subject",
  // "Keywords"; other keys are refused (thrown).
  void setInfo(const std::string &key, const std::string &value);

  // The picture of an image file for placing on pages: a handle from 1 on,
  // or -1 (errorNumber/errorMessage say why) when the file cannot be read,
  // passes the limits, or is a colour picture of more than 32767 pixels a
  // side.
  int loadImage(const std::string &path, const ImageReadLimits &limits = {});
  void closeImage(int image);

  // Sizes in points (1/72 inch), origin at the page's lower left corner.
  void beginPage(double width, double height);
  // Places the image with its lower left corner at (x, y) at its natural
  // size (its file's resolution, 72 pixels an inch without one); with
  // adjustPage the page takes the size of the placed image, rounded up to
  // whole points, with the image at its top left corner (only before
  // anything else was drawn on it).
  void fitImage(int image, double x, double y, bool adjustPage);
  // One line of text with its baseline starting at (x, y).
  void fitTextLine(const std::string &text, double x, double y, const std::string &fontName, double fontSize);
  void endPage();

  // Finishes the document and puts it at its path; false (errorNumber,
  // errorMessage) when it could not be written whole, and then the target
  // stays as it was.
  bool endDocument();

  int errorNumber() const { return errorNumber_; }
  const std::string &errorMessage() const { return errorMessage_; }

private:
  struct Document;
  struct Image;
  bool fail(int number, const std::string &message);
  Document &document(const char *operation);

  std::unique_ptr<Document> document_;
  std::map<int, std::unique_ptr<Image>> images_;
  int nextImage_ = 1;
  int errorNumber_ = PdfNoError;
  std::string errorMessage_;
};

} // namespace host
