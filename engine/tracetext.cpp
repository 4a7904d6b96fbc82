// Trace statements of the text-recognition and edge records: plain members,
// string lists and the flags written as TRUE or FALSE.
#include "engine/tracetext.h"

#include <string>

#include "engine/rasteredit.h"
#include "engine/tracetable.h"

namespace {

// Puts value into the statement exactly as given, so the caller supplies finished C text such as
// TRUE, NULL or 0. The 2 is the number of blanks before the equals sign: delraster with "0" gives
// "    aHandleTextConvert.delraster  = 0;".
void member(FILE* f, const char* name, const char* value) {
  std::fprintf(f, "%s%s;\n", traceAssignment(name, 2).c_str(), value);
}
void memberInt(FILE* f, const char* name, int32_t value) {
  std::fprintf(f, "%s%d;\n", traceAssignment(name, 2).c_str(), value);
}
void memberReal(FILE* f, const char* name, double value) {
  // %f keeps six decimals, so 0.1234567 is written as 0.123457.
  std::fprintf(f, "%s%f;\n", traceAssignment(name, 2).c_str(), value);
}
void memberPointer(FILE* f, const char* name, const void* value) {
  // Only the address held in the traced process is written; what it points to does not reach the
  // trace.
  std::fprintf(f, "%s%p;\n", traceAssignment(name, 2).c_str(), value);
}
// A string member in quotes with its backslashes doubled; a null one as "NULL".
void memberString(FILE* f, const char* name, const char* value) {
  std::fprintf(f, "%s\"%s\";\n", traceAssignment(name, 2).c_str(),
               value ? escapeBackslashes(value).c_str() : "NULL");
}

void textConvert(FILE* f, const reditTextConvert* r) {
  memberReal(f, "aHandleTextConvert.char_alignment", r->char_alignment);
  memberReal(f, "aHandleTextConvert.spacesize", r->spacesize);
  memberReal(f, "aHandleTextConvert.recogthresh", r->recogthresh);
  memberInt(f, "aHandleTextConvert.numAmbiguous", r->numAmbiguous);
  std::fputs("    aHandleTextConvert.ambiguous  = ambiguous;\n", f);
  // Null entries are skipped but keep their index: with three entries and the middle one null,
  // lines appear for [0] and [2]. A null list or a count of zero writes no strcpy lines, while the
  // two pointer lines around the loop are written regardless.
  for (int32_t i = 0; r->ambiguous && i < r->numAmbiguous; ++i)
    if (r->ambiguous[i])
      std::fprintf(f, "    strcpy (aHandleTextConvert.ambiguous[%d], \"%s\");\n", i, r->ambiguous[i]);
  std::fputs("    aHandleTextConvert.ambiguous  = &aHandleTextConvert.ambiguous[0];\n", f);
  // Whichever function is set, the same role name is written, because an address would mean
  // nothing in C source.
  member(f, "aHandleTextConvert.callback", r->callback ? "callbackTextString" : "NULL");
  memberInt(f, "aHandleTextConvert.icrflag", r->icrflag);
  // Fixed text: the record's own value is not consulted, and the same goes for the two verify
  // functions below, which are written as NULL even when set.
  member(f, "aHandleTextConvert.delraster", "0");
  memberInt(f, "aHandleTextConvert.maxSpaces", r->maxSpaces);
  memberInt(f, "aHandleTextConvert.minCharSize", r->minCharSize);
  memberInt(f, "aHandleTextConvert.maxCharSize", r->maxCharSize);
  member(f, "aHandleTextConvert.ptrVerifyFunction", "NULL");
  memberInt(f, "aHandleTextConvert.wordflag", r->wordflag);
  memberInt(f, "aHandleTextConvert.wordlowsim", r->wordlowsim);
  memberInt(f, "aHandleTextConvert.wordhighsim", r->wordhighsim);
  member(f, "aHandleTextConvert.ptrWordVerifyFunction", "NULL");
  memberInt(f, "aHandleTextConvert.touchflag", r->touchflag);
}

void wordInit(FILE* f, const reditTextWordInit* r) {
  memberInt(f, "aHandleTextWordInit.dictCount", r->dictCount);
  // The count line has to come first, since both written calloc calls take their size from the
  // dictCount member. The allocations in turn must precede the element assignments below.
  std::fputs("    \t aHandleTextWordInit.dictNameList = (char **)calloc(aHandleTextWordInit.dictCount, "
             "sizeof(char *));\n", f);
  std::fputs("    \t aHandleTextWordInit.errorFlagList = (int *)calloc(aHandleTextWordInit.dictCount, "
             "sizeof(int));\n", f);
  // A null name gets no line, and its slot in the written program keeps the zero that calloc gave
  // it.
  for (int32_t i = 0; r->dictNameList && i < r->dictCount; ++i)
    if (r->dictNameList[i])
      std::fprintf(f, "    aHandleTextWordInit.dictNameList[%d]  = \"%s\";\n", i,
                   escapeBackslashes(r->dictNameList[i]).c_str());
  // Every flag is written, zeros included, unlike the names above.
  for (int32_t i = 0; r->errorFlagList && i < r->dictCount; ++i)
    std::fprintf(f, "    aHandleTextWordInit.errorFlagList[%d]  = %d;\n", i, r->errorFlagList[i]);
  memberInt(f, "aHandleTextWordInit.trainIndex", r->trainIndex);
  // The early return skips the rest of the function, so a member added after this one would be
  // lost whenever simFileName is null.
  if (!r->simFileName) {
    std::fputs("    aHandleTextWordInit.simFileName  = NULL;\n", f);
    return;
  }
  // The size counts the unescaped path plus its terminator. C:\a has four characters and gives
  // malloc(5), although the next statement spells it C:\\a.
  std::fprintf(f, "\t  aHandleTextWordInit.simFileName = malloc(%d);\n",
               int(std::string(r->simFileName).size() + 1));
  std::fprintf(f, "    aHandleTextWordInit.simFileName  = \"%s\";\n",
               escapeBackslashes(r->simFileName).c_str());
}

}  // namespace

// The code alone decides which record type handle is cast to, so the two must match; nothing here
// can detect a mismatch.
void writeTextCommand(FILE* f, int32_t code, const void* handle) {
  switch (code) {
    case REDIT_CONVERT_TEXT:
      textConvert(f, static_cast<const reditTextConvert*>(handle));
      break;
    case REDIT_EDGE:
      std::fprintf(f, " \tREDIT_EDGE_MODE(aHandleEdge) = %d\n",
                   REDIT_EDGE_MODE(static_cast<const reditEdge*>(handle)));
      break;
    case REDIT_TRAIN_TEXT: {
      const auto* r = static_cast<const reditTextTrain*>(handle);
      memberInt(f, "aHandleTextTrain.numOrients", r->numOrients);
      // Both search lists appear as addresses, without their elements, unlike the orientations of
      // REDIT_TEXT_ICR_INIT.
      memberPointer(f, "aHandleTextTrain.SearchOrientations", r->SearchOrientations);
      memberInt(f, "aHandleTextTrain.numChars", r->numChars);
      memberPointer(f, "aHandleTextTrain.SearchChars", r->SearchChars);
      memberPointer(f, "aHandleTextTrain.ptrVerifyFunction", r->ptrVerifyFunction);
      break;
    }
    case REDIT_TEXT_ICR_INIT: {
      const auto* r = static_cast<const reditICRInit*>(handle);
      memberInt(f, "aHandleICRInit.numOfOrients", r->numOfOrients);
      // Elements go to a separate array named orientations, and the member is then pointed at it.
      // Values 0 and 90 give "orientations[0] = 0;" and "orientations[1] = 90;". With a null list
      // only the pointer line follows the count.
      for (int32_t i = 0; r->orientations && i < r->numOfOrients; ++i)
        std::fprintf(f, "    orientations[%d] = %d;\n", i, int(r->orientations[i]));
      std::fputs("    aHandleICRInit.orientations  = &orientations[0];\n", f);
      break;
    }
    case REDIT_TEXT_ICR_OPEN: {
      const auto* r = static_cast<const reditICROpen*>(handle);
      // Any nonzero value becomes TRUE, so the exact number is not kept.
      member(f, "aHandleICROpen.loadAnyFile", r->loadAnyFile ? "TRUE" : "FALSE");
      memberString(f, "aHandleICROpen.fileName", r->fileName);
      memberInt(f, "aHandleICROpen.fileID", r->fileID);
      memberInt(f, "aHandleICROpen.numOfChars", r->numOfChars);
      break;
    }
    case REDIT_TEXT_ICR_TRAIN: {
      const auto* r = static_cast<const reditICRTrain*>(handle);
      memberInt(f, "aHandleICRTrain.fileID", r->fileID);
      member(f, "aHandleICRTrain.trainOn", r->trainOn ? "TRUE" : "FALSE");
      break;
    }
    case REDIT_TEXT_ICR_SAVE: {
      const auto* r = static_cast<const reditICRSave*>(handle);
      memberString(f, "aHandleICRSave.fileName", r->fileName);
      memberInt(f, "aHandleICRSave.fileID", r->fileID);
      memberInt(f, "aHandleICRSave.numOfChars", r->numOfChars);
      break;
    }
    case REDIT_TEXT_ICR_CLOSE:
      memberInt(f, "aHandleICRClose.fileID", static_cast<const reditICRClose*>(handle)->fileID);
      break;
    case REDIT_TEXT_WORD_INIT:
      wordInit(f, static_cast<const reditTextWordInit*>(handle));
      break;
    case REDIT_TEXT_WORD_SAVE:
      memberInt(f, "aHandleTextWordSave.numOfWords",
                static_cast<const reditTextWordSave*>(handle)->numOfWords);
      break;
    case REDIT_TEXT_TOUCH_INIT: {
      const auto* r = static_cast<const reditTextTouchInit*>(handle);
      memberString(f, "aHandleTextTouchInit.cfgFileName", r->cfgFileName);
      memberString(f, "aHandleTextTouchInit.refFileName", r->refFileName);
      break;
    }
    // Codes without a case write nothing and leave handle untouched.
    default:
      break;
  }
}
