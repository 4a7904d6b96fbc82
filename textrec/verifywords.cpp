// The word verification pass: strings are walked word by word, each word
// scored against the dictionaries and its answer (the word itself, the
// dictionary's, or what the user chose) put into the string's new text.
#include "textrec/verifywords.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "korvane/rasterror.h"
#include "textrec/dictionary.h"
#include "textrec/icrfont.h"
#include "textrec/textengine.h"
#include "textrec/tryalloc.h"

namespace {

constexpr const char* kNoMemory = "ERROR: Out of memory in Character Recognition";

// Copies at most length bytes of text into out (length + 1 bytes).
void copyWord(char* out, const char* text, size_t length) {
  const size_t n = std::min(std::strlen(text), length);
  std::memcpy(out, text, n);
  out[n] = '\0';
}

// Puts the new text into the string, in its own room when it fits.
bool replaceString(char** string, const std::string& text) {
  // The length of the present text is the only room known for certain, so anything longer gets a
  // new buffer.
  if (text.size() > std::strlen(*string)) {
    char* bigger = new (std::nothrow) char[text.size() + 1];
    if (!bigger) return false;
    // Released only once the new buffer exists, so a failed allocation leaves the string as it
    // was. The strings must come from new[].
    delete[] *string;
    *string = bigger;
  }
  text.copy(*string, text.size());
  (*string)[text.size()] = '\0';
  return true;
}

void emptyFrom(char** strings, int32_t first, int32_t count) {
  for (int32_t i = first; i < count; ++i)
    if (strings[i]) strings[i][0] = '\0';
}

// Taken appends the final word to the string's new text, Ignored clears that text, and Stopped
// ends the whole pass.
enum class WordEnd { Taken, Ignored, Stopped };

// One word of a string: its final form in finalWord.
WordEnd verifyWord(const char* text, size_t length, const textWordBox* boxes,
                   textWordVerifyFunc callback, double height, int16_t orientation,
                   int32_t verify, int32_t forceFit, char* finalWord) {
  char recognised[TEXT_WORD_LENGTH + 1];
  char dictionary[DICT_WORD_BYTES];
  // The word is not terminated inside its string, hence the temporary; if that runs out of memory,
  // verifyWords catches the exception.
  copyWord(recognised, std::string(text, length).c_str(), TEXT_WORD_LENGTH);
  const int32_t score = bestDictionaryWord(recognised, dictionary);
  const char* userDictionary = textUserDictionaryName();
  int32_t train = userDictionary ? 1 : 0;
  // Both limits are strict: with verify 60 and forceFit 40, a score of 50 asks with the
  // dictionary's word proposed, 39 asks with the recognised one, and 60 still asks.
  const char* candidate = score < forceFit ? recognised : dictionary;
  if (score > verify) {
    copyWord(finalWord, candidate, TEXT_WORD_LENGTH);
  } else {
    const int32_t answer =
        verifyOneWord(recognised, dictionary, candidate, finalWord, TEXT_WORD_LENGTH,
                      orientation, score, callback, &train, boxes, int32_t(length), height);
    if (answer == 0) return WordEnd::Stopped;
    if (answer < 0) {
      finalWord[0] = '\0';
      return WordEnd::Ignored;
    }
  }
  // A word taken without asking equals its candidate, so only a word the callback changed can be
  // learned, and only while train is still set.
  if (train && userDictionary &&
      std::strncmp(finalWord, candidate, size_t(TEXT_WORD_LENGTH)) != 0) {
    // The dictionary takes the word without its trailing punctuation; the
    // text keeps it.
    char learned[TEXT_WORD_LENGTH + 1];
    copyWord(learned, finalWord, TEXT_WORD_LENGTH);
    addUserWord(learned, userDictionary);
  }
  return WordEnd::Taken;
}

}  // namespace

int32_t isAmbiguousLabel(const char* label, char** ambiguous, int32_t count) {
  if (!label || !label[0]) return 0;
  for (int32_t i = 0; ambiguous && i < count && ambiguous[i] && ambiguous[i][0]; ++i)
    if (std::strncmp(label, ambiguous[i], ICR_LABEL) == 0) return 1;
  return 0;
}

int32_t verifyOneWord(const char* recognised, const char* dictionary, const char* candidate,
                      char* finalWord, int32_t length, double orientation, int32_t score,
                      textWordVerifyFunc callback, int32_t* train, const textWordBox* boxes,
                      int32_t charCount, double height) {
  textPanelState* panel = textPanel();
  const size_t letters = std::strlen(recognised);
  // Up to 10 letters the cell is 1.2 times the height; beyond that it grows with the word, so 18
  // letters of height 30 give 60.
  panel->cell = int(letters <= 10 ? height * 1.2 : height * double(letters) / 9);
  const textWordBox& first = boxes[0];
  // Needs charCount of at least 1; verifyWords only passes words that are not empty.
  const textWordBox& last = boxes[charCount - 1];
  panel->centreX = int(first.x0 + last.x1) / 2;
  panel->centreY = int(first.y0 + last.y1) / 2;
  // Both corners of each box enter both extremes, because a box turned back into the image may
  // have x0 above x1 or y0 above y1.
  double lowX = first.x0, highX = first.x0, lowY = first.y0, highY = first.y0;
  for (int32_t i = 0; i < charCount; ++i) {
    lowX = std::min({lowX, boxes[i].x0, boxes[i].x1});
    highX = std::max({highX, boxes[i].x0, boxes[i].x1});
    lowY = std::min({lowY, boxes[i].y0, boxes[i].y1});
    highY = std::max({highY, boxes[i].y0, boxes[i].y1});
  }
  const long long xLo = (long long)(lowX - 8), xHi = (long long)(highX + 8);
  const long long yLo = (long long)(lowY - 8), yHi = (long long)(highY + 8);
  // The loops below put four points per step, 4 * (width - 4) + 4 * height in all, which stays
  // below this room. Limits of 2 to 38 and -3 to 23 give 232 points in a room of 288.
  const size_t room = size_t((xHi - xLo) + (yHi - yLo)) * 4 + 40;
  std::unique_ptr<double[]> points(tryNewArray<double>(2 * room));
  if (!points) {
    rastFail(RAST_ERR_FAILED, kNoMemory);
    return 0;
  }
  int32_t n = 0;
  // Points lie as x, y pairs, which is why the array holds twice the room in doubles.
  const auto put = [&](long long x, long long y) {
    points[2 * size_t(n)] = double(x);
    points[2 * size_t(n) + 1] = double(y);
    ++n;
  };
  for (long long x = xLo + 2; x <= xHi - 3; ++x) {
    put(x, yLo);
    put(x, yLo + 1);
    put(x, yHi);
    put(x, yHi - 1);
  }
  for (long long y = yLo; y <= yHi - 1; ++y) {
    put(xLo + 2, y);
    put(xHi - 2, y);
    put(xLo + 1, y);
    put(xHi - 1, y);
  }
  int32_t result = 1;
  if (callback) {
    panel->points = points.get();
    panel->pointCount = n;
    // The callback writes to a local flag, which is passed back whatever the result, so it decides
    // whether verifyWord may learn the word.
    int asked = *train;
    double turned = orientation;
    const textPainters* painters = textPainterTable();
    result = callback(recognised, dictionary, candidate, finalWord, length, &turned, score,
                      painters->wordImage, painters->wordFrame, &asked);
    *train = asked;
    // The panel only borrows the points; they are freed on return, so the pointer must not outlive
    // the callback.
    panel->points = nullptr;
    panel->pointCount = 0;
  } else {
    copyWord(finalWord, candidate, size_t(length));
    *train = 0;
  }
  return result;
}

int32_t verifyWords(char** strings, const textWordBox* const* boxes, int32_t count,
                    textWordVerifyFunc callback, const double* heights, int16_t orientation,
                    int32_t verify, int32_t forceFit) {
  // Each string's new text is built apart and put in place only after its last word, so strings
  // before the one where the pass ends keep their verified text.
  for (int32_t i = 0; i < count; ++i) {
    const char* text = strings[i];
    const size_t length = std::strlen(text);
    // An empty string or a single character is left untouched, except a lone question mark, which
    // is verified like a word.
    if (length == 0 || (length == 1 && text[0] != '?')) continue;
    try {
      std::string out;
      for (size_t k = 0; k < length;) {
        // Spaces are copied one by one, so the spacing between words survives.
        if (text[k] == ' ') {
          out.push_back(text[k++]);
          continue;
        }
        const size_t start = k;
        while (k < length && text[k] != ' ') ++k;
        char finalWord[TEXT_WORD_LENGTH + 1] = {};
        // Text and boxes advance by the same offset, since there is one box per byte of the
        // string, spaces included.
        switch (verifyWord(text + start, k - start, boxes[i] + start, callback, heights[i],
                           orientation, verify, forceFit, finalWord)) {
          case WordEnd::Stopped:
            // No error is raised here: a cancel is none, and verifyOneWord has already reported a
            // failed allocation.
            emptyFrom(strings, i, count);
            return 0;
          case WordEnd::Ignored:
            // Words already taken from this string go too, but the walk continues: ignoring the
            // middle word of "one two three" leaves " three".
            out.clear();
            break;
          case WordEnd::Taken:
            out.append(finalWord, std::min(std::strlen(finalWord), size_t(TEXT_WORD_LENGTH)));
            break;
        }
      }
      if (out.size() > size_t(TEXT_WORD_STRING)) out.resize(size_t(TEXT_WORD_STRING));
      // Thrown so that a failed replacement takes the same path as any other lack of memory: error
      // reported, this string and the later ones emptied.
      if (!replaceString(&strings[i], out)) throw std::bad_alloc();
    } catch (const std::bad_alloc&) {
      rastFail(RAST_ERR_FAILED, kNoMemory);
      emptyFrom(strings, i, count);
      return 0;
    }
  }
  return 1;
}
