// Test support for measuring recognition: pages of random words rendered by
// ImageMagick (the truth kept here), training a font from such a page by
// answering the recogniser's questions with the truth, reading a page back
// in reading order, and tesseract's reading of the same page; both scored by
// edit distance against the truth.
#pragma once

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "korvane/tpicture.h"
#include "textrec/assemble.h"
#include "textrec/extract.h"
#include "textrec/recognize.h"
#include "textrec/tests/textpages.h"

namespace ocrpages {

// The lettering of technical drawings: capitals and digits whose ink is one
// connected group, as the recogniser sees characters (the monospaced zero
// carries a dot, so zero is left out of both).
inline const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ123456789";

struct Page {
  testsupport::BitmapModel bits{1, 1};
  std::vector<std::string> truth;  // lines, words separated by blanks
  int turn = 0;                    // degrees the page was turned clockwise
  // The text angle of the turned lettering, counter-clockwise on the screen as
  // the orientation templates count it.
  int angle() const { return (360 - turn) % 360; }
  int width = 0, height = 0;       // upright size
  std::vector<int> lineCentres;    // upright row of each line's middle
  int size = 0;                    // pixels: the point size at 72 dpi
  int cellStep = 0;                // training pages: the width of a character's cell
  int margin = 0;
};

// Lines of random words at a pixel size (the point size at 72 dpi); with no
// words per line given, training lines that hold every character once, each
// drawn in a cell of its own so that its ink is known to be its own.
inline Page makePage(const textpages::Scratch& s, const char* font, int size, unsigned seed, int lines,
                     int wordsPerLine, int turn, int width = 0, int height = 0) {
  std::mt19937 rng(seed);
  Page page;
  page.turn = turn;
  page.size = size;
  const int pitch = size * 2, margin = size * 2;
  const bool training = wordsPerLine == 0;
  page.cellStep = training ? size * 3 / 2 : 0;
  page.margin = margin;
  page.width = margin * 2 + (training ? static_cast<int>(kAlphabet.size()) * page.cellStep : wordsPerLine * 7 * size);
  page.height = margin * 2 + lines * pitch;
  // A page size given (a sheet of paper) holds the lettering.
  if (width) page.width = std::max(width, page.width);
  if (height) page.height = std::max(height, page.height);
  std::vector<textpages::Lettering> lettering;
  for (int l = 0; l < lines; ++l) {
    std::string text;
    int baseline = margin + (l + 1) * pitch;
    if (training) {
      text = kAlphabet;
      std::shuffle(text.begin(), text.end(), rng);
      for (size_t k = 0; k < text.size(); ++k)
        lettering.push_back({margin + static_cast<int>(k) * page.cellStep, baseline, std::string(1, text[k])});
    } else {
      for (int w = 0; w < wordsPerLine; ++w) {
        if (w) text += ' ';
        int n = 3 + static_cast<int>(rng() % 4);
        for (int k = 0; k < n; ++k) text += kAlphabet[rng() % kAlphabet.size()];
      }
      lettering.push_back({margin, baseline, text});
    }
    page.truth.push_back(text);
    page.lineCentres.push_back(baseline - static_cast<int>(size * 0.36));
  }
  auto bits = textpages::renderPage(s, font, size, page.width, page.height, lettering, turn);
  EXPECT_TRUE(bits.has_value());
  if (bits) page.bits = *bits;
  return page;
}

inline std::string withoutBlanks(const std::string& s) {
  std::string out;
  for (char c : s)
    if (!std::isspace(static_cast<unsigned char>(c))) out += c;
  return out;
}

inline std::string truthText(const Page& p) {
  std::string all;
  for (const std::string& l : p.truth) all += withoutBlanks(l);
  return all;
}

// Edit distance between two sequences (of characters or of words).
template <class Sequence>
size_t editDistance(const Sequence& a, const Sequence& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diag = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}

inline std::vector<std::string> wordsOf(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Word accuracy of a reading: 1 - word edit distance / truth words, at least
// 0; a word counts only when read whole and alone (not run into its
// neighbour, not broken by a stray blank).
inline double wordAccuracy(const Page& p, const std::string& read) {
  std::string truth;
  for (const std::string& l : p.truth) {
    truth += l;
    truth += '\n';
  }
  const std::vector<std::string> want = wordsOf(truth);
  double d = static_cast<double>(editDistance(want, wordsOf(read)));
  return std::max(0.0, 1.0 - d / static_cast<double>(want.size()));
}

// Character accuracy of a reading: 1 - edit distance / truth length, at least 0.
inline double accuracy(const Page& p, const std::string& read) {
  std::string truth = truthText(p);
  double d = static_cast<double>(editDistance(truth, withoutBlanks(read)));
  return std::max(0.0, 1.0 - d / static_cast<double>(truth.size()));
}

// A character's place on the upright page: (line, column) of its middle.
struct Placed {
  int line;
  double x;
  int centreX, centreY;  // on the page as given, as the recogniser centres it
};

inline Placed place(const Page& p, const textCharNode* ch) {
  textCharBox box = charBoundingBox(ch);
  double mx = (box.xmin + box.xmax) / 2.0, my = (box.ymin + box.ymax) / 2.0, ux = mx, uy = my;
  switch (p.turn) {
    case 90: ux = my; uy = p.height - 1 - mx; break;
    case 180: ux = p.width - 1 - mx; uy = p.height - 1 - my; break;
    case 270: ux = p.width - 1 - my; uy = mx; break;
    default: break;
  }
  int line = 0;
  for (size_t i = 1; i < p.lineCentres.size(); ++i)
    if (std::abs(uy - p.lineCentres[i]) < std::abs(uy - p.lineCentres[line])) line = static_cast<int>(i);
  return {line, ux, (box.xmax - box.xmin) / 2 + box.xmin, (box.ymax - box.ymin) / 2 + box.ymin};
}

// The characters of the page in reading order, each with its result.
template <class Visit>
void inReadingOrder(const Page& p, textCharNode* chars, textCharResult* results, Visit visit) {
  std::vector<std::pair<Placed, std::pair<textCharNode*, textCharResult*>>> all;
  for (; chars; chars = chars->next, results = results ? results->next : nullptr)
    all.push_back({place(p, chars), {chars, results}});
  std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
    return a.first.line != b.first.line ? a.first.line < b.first.line : a.first.x < b.first.x;
  });
  for (auto& [where, pair] : all) visit(where, pair.first, pair.second);
}

inline textCharNode* extract(const Page& p) {
  TPicture* picture = testsupport::pictureFromModel(p.bits);
  rastGCRecord gc{1, 1};
  textCharNode* chars = extractCharacters(picture, &gc);
  FreeTPicture(picture);
  return chars;
}

// The truth of each character, by the centre the recogniser shows, for the
// lines whose characters can be told apart (touching characters spoil a line).
inline std::map<std::pair<int, int>, char> truthByCentre;
// The orientation the answers give: the page's text angle.
inline int truthAngle = 0;

inline int answerWithTruth(int, char* label, int length, double*, double* orientation, int, ocrDrawFunc,
                           ocrDrawFunc, int* train) {
  const textPanelState* panel = textPanel();
  auto it = truthByCentre.find({panel->centreX, panel->centreY});
  if (it == truthByCentre.end()) return -1;
  std::fill(label, label + length, 0);
  label[0] = it->second;
  *orientation = truthAngle;
  *train = 1;
  return 1;
}

// Trains the learning font of the open fonts on a training page's
// characters, as a user confirms each one with its label and the page's
// orientation; of a character broken into pieces the largest is taught.
inline int trainFromPage(const Page& p, int minSize, int maxSize) {
  textCharNode* chars = extract(p);
  std::map<std::pair<int, int>, std::pair<int32_t, Placed>> largest;  // (line, cell) -> piece
  inReadingOrder(p, chars, nullptr, [&](const Placed& w, textCharNode* ch, textCharResult*) {
    int cell = static_cast<int>((w.x - p.margin + p.cellStep / 4) / p.cellStep);
    if (cell < 0 || cell >= static_cast<int>(p.truth[w.line].size())) return;
    auto [it, added] = largest.try_emplace({w.line, cell}, ch->count, w);
    if (!added && it->second.first < ch->count) it->second = {ch->count, w};
  });
  truthByCentre.clear();
  for (auto& [key, piece] : largest)
    truthByCentre[{piece.second.centreX, piece.second.centreY}] = p.truth[key.first][key.second];
  truthAngle = p.angle();
  textSetLearnFlag(1);
  textCharResult* results = recognizeCharacters(chars, icrFontList(), icrTemplateList(), 100, minSize,
                                                maxSize, nullptr, 0, answerWithTruth, 0);
  textSetLearnFlag(0);
  freeCharsAndResults(chars, results);
  return static_cast<int>(truthByCentre.size());
}

// Our reading of the page: the labels in reading order, lines one after another.
inline std::string readPage(const Page& p, int minSize, int maxSize, int* orientationSeen = nullptr) {
  textCharNode* chars = extract(p);
  textCharResult* results = recognizeCharacters(chars, icrFontList(), icrTemplateList(), 0, minSize,
                                                maxSize, nullptr, 0, nullptr, 0);
  std::string text;
  std::map<int, int> orientations;
  inReadingOrder(p, chars, results, [&](const Placed&, textCharNode*, textCharResult* r) {
    if (!r || !r->label[0] || r->label[0] == '?') return;
    text += static_cast<char>(r->label[0]);
    ++orientations[r->orientation];
  });
  if (orientationSeen) {
    int best = -1, count = 0;
    for (auto [o, n] : orientations)
      if (n > count) best = o, count = n;
    *orientationSeen = best;
  }
  freeCharsAndResults(chars, results);
  return text;
}

// Our reading of the page as a conversion makes it: the strings of the
// page's text angle, assembled with blanks from the gaps (space size in
// character sizes, at most one blank between words), one line each.
// In word mode (wordFlag 1) every word takes the loaded dictionaries' closest
// word, as with both thresholds at 0 and no one to ask.
inline std::string readStrings(const Page& p, int minSize, int maxSize, double spaceSize, int wordFlag = 0) {
  textCharNode* chars = extract(p);
  textCharResult* results = recognizeCharacters(chars, icrFontList(), icrTemplateList(), 0, minSize,
                                                maxSize, nullptr, 0, nullptr, 0);
  std::string text;
  if (results) {
    placeCharacters(chars, results);
    char** strings = nullptr;
    double* heights = nullptr;
    textPoint* positions = nullptr;
    int32_t count = 0;
    if (assembleStrings(&chars, &results, &strings, &count, &heights, &positions, 0, spaceSize,
                        static_cast<int16_t>(p.angle()), 1, wordFlag, 0, 0, nullptr)) {
      for (int32_t i = 0; i < count; ++i) {
        text += strings[i];
        text += '\n';
      }
      freeStringArrays(&count, &heights, &positions, &strings);
    }
  }
  freeCharsAndResults(chars, results);
  return text;
}

// tesseract's reading of the page (English model), the better of treating it
// as one block and of finding its layout and orientation itself.
inline std::string tesseractPage(const textpages::Scratch& s, const Page& p, const std::string& name) {
  const std::string pbm = s.file(name + ".pbm"), base = s.file(name);
  testsupport::writePbm(pbm, p.bits);
  std::string best;
  double bestScore = -1;
  for (const char* psm : {"6", "1"}) {
    std::string command = "OMP_THREAD_LIMIT=1 tesseract " + pbm + " " + base + " -l eng --psm " + psm + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) continue;
    std::ifstream in(base + ".txt");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    double score = accuracy(p, text);
    if (score > bestScore) best = text, bestScore = score;
  }
  return best;
}

}  // namespace ocrpages
