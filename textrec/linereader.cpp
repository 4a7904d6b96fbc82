// Line and token reading for the dictionary, similarity and reference files.
#include "textrec/linereader.h"

namespace {

// Skips to the character after the next line end.
void skipLine(FILE* file) {
  for (int ch; (ch = std::getc(file)) != EOF && ch != '\n';) {
  }
}

}  // namespace

bool readTextLine(FILE* file, std::string& line, size_t keep, bool* longer) {
  line.clear();
  bool dropped = false, ended = false;
  int ch = std::getc(file);
  if (ch == EOF) return false;
  for (; ch != EOF && ch != '\n'; ch = std::getc(file)) {
    // After a NUL the loop still reads to the line end, so the next call starts on a new line.
    if (ch == '\0') ended = true;
    if (ended) continue;
    if (line.size() < keep)
      line.push_back(char(ch));
    else
      dropped = true;
  }
  // When bytes were dropped, the last one kept comes from inside the line, so a carriage return
  // there is text and stays.
  if (!dropped && !line.empty() && line.back() == '\r') line.pop_back();
  if (longer) *longer = dropped;
  return true;
}

bool readDictionaryToken(FILE* file, std::string& token, size_t keep, bool* longer) {
  for (;;) {
    token.clear();
    *longer = false;
    int ch = std::getc(file);
    while (ch == ' ' || ch == '\t') ch = std::getc(file);
    if (ch == EOF) return false;
    for (; ch != EOF && ch != '\n' && ch != ' ' && ch != '\t' && ch != '\r' && ch != '\0';
         ch = std::getc(file)) {
      if (token.size() < keep)
        token.push_back(char(ch));
      else
        *longer = true;
    }
    // The rest is skipped only if the line end has not been read yet; skipping after a '\n' would
    // swallow the next line. A token ended by the end of the file is still returned, and the next
    // call gives false.
    if (ch != EOF && ch != '\n') skipLine(file);
    if (!token.empty()) return true;
    if (ch == EOF) return false;
  }
}
