// Every refusal of the image API's combining, selection, transform, file and
// display calls, with its code in argument order; a refused call changes no
// picture, writes no file and calls no callback.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

#include "rastapi/rastapi.h"
#include "korvane/tests/picture_helpers.h"
#include "rastapi/tests/rastapi_support.h"
#include "tests/support/bitmap_model.h"

using namespace testsupport;
using apitest::ok;
using apitest::Refusal;

namespace {

// Counts the calls made to the five stubs below, which stand in for the display callbacks. The
// test zeroes it just before running its table of refused calls and expects zero afterwards, so a
// stub reached even once, by whichever call, fails the test. It is a global because countSpan has
// no context argument through which a counter could be passed.
int gCallbacks = 0;
// Span callback for the line-draw cases. It ignores its three arguments, since being called at all
// is what counts.
void countSpan(int32_t, int32_t, int32_t) { ++gCallbacks; }
// Takes the place of the callback paired with the sline buffer. It counts before returning null,
// so a call is recorded whatever the caller does with the null.
int32_t* countSline(void*) {
  ++gCallbacks;
  return nullptr;
}
// Same scheme for the callback paired with the words buffer. The display table passes null for one
// or both of these sinks to tell a missing sink from a sink without its buffer.
uint32_t* countWords(void*) {
  ++gCallbacks;
  return nullptr;
}
// Returns the raised count, so a first call would give 1 and not 0. The return value matters
// little here, because the test fails on the count itself.
int32_t countStart(void*, int32_t, int32_t, int32_t, int32_t) { return ++gCallbacks; }
int32_t countEnd(void*) { return ++gCallbacks; }

// Builds one set of pictures and arguments, collects the calls in a table and runs the table once
// at the end. Within a group the calls usually start with several bad arguments and put one right
// at a time. The expected code therefore shows which check answers first, not just that the call
// is refused. A new case belongs where its argument is checked, with later arguments left bad if
// the order is to be proved.
TEST(RastRefusals, CombiningSelectionTransformsFilesDisplay) {
  // Must stay the first local. Locals are destroyed in reverse order, so the heap object outlives
  // the picture owners declared after it.
  ScratchHeap heap;
  // The fixed seed gives the same number sequence on each run, so a failure can be repeated.
  std::mt19937 rng(17);
  // 90 rows by 120 columns, and several bad values below are chosen from these sizes. A row factor
  // of 0.01 gives 0.9 of a row, less than one. A column factor of 2e7 gives 2.4e9 columns, more
  // than a signed 32-bit count can hold.
  BitmapModel m(90, 120);
  m.fillRandom(rng);
  // a, b, j and prot start from the same model. s has their size, so it can serve as a selection
  // that passes the size check.
  Picture a(pictureFromModel(m)), b(pictureFromModel(m)), s(AllocTPicture(90, 120));
  // small is 40 by 40 and takes the selection's place in the "other size" cases, where the
  // mismatch with a is what gets refused.
  Picture small(AllocTPicture(40, 40)), j(pictureFromModel(m)), prot(pictureFromModel(m));
  // j stays protected and journaling. That state is what the journaling refusals need:
  // RAST_ERR_SOURCE_JOURNAL when it is a source to be consumed, RAST_ERR_JOURNALING when it is to
  // be translated or rotated.
  ASSERT_EQ(UndoProtectTPicture(j.get()), 1);
  // prot is protected first and then has its journal disabled. The order gives a state different
  // from j's, for which the in-place data transforms are expected to answer RAST_ERR_FAILED.
  ASSERT_EQ(UndoProtectTPicture(prot.get()), 1);
  ASSERT_EQ(UndoDisableTPicture(prot.get()), 1);  // protected, not journaling
  // Plain pointers that the lambdas can copy, while the Picture objects above keep ownership. Some
  // cases ask for a source to be consumed or a picture to be changed in place, so the owners rely
  // on the refusal leaving their pictures alone.
  TPicture *A = a.get(), *B = b.get(), *S = s.get(), *Sm = small.get(), *J = j.get();
  TPicture* Pr = prot.get();
  rastGCRecord gc{1, 1};
  rastGCRecord* G = &gc;

  // pt lies inside the 90 by 120 picture, so it is a valid seed, pick, base or pivot and the
  // refusal must come from another argument. outPoint is a mere output target and needs no
  // starting value.
  G_POINT pt{10, 10}, outPoint;
  // win runs to 119 and 89, the last column and row, so it covers the whole picture. winOut passes
  // the last column by half a pixel and winNeg starts one before the first, which tests both ends
  // of the range.
  G_EXTENTS win{0, 0, 119, 89}, winOut{0, 0, 119.5, 89}, winNeg{-1, 0, 10, 10};
  // 90.5 lies beyond the 90 rows. The display cases that lack a sink or a buffer also pass this
  // window and still expect RAST_ERR_NULL_ARG, which shows that the sinks are checked before the
  // window's range.
  G_EXTENTS dispOut{0, 0, 120, 90.5};
  G_POINT verts[3] = {{1, 1}, {20, 20}, {40, 5}};
  // The second field is the vertex count. plNone has a list but a count of 0. plHuge claims 32768,
  // one more than a signed 16-bit number holds, while verts has three entries, so the count must
  // be refused before the list is read.
  G_PLINE pl{{}, 3, 0, verts}, plNone{{}, 0, 0, verts}, plHuge{{}, 32768, 0, verts};
  // A count of 2 passes the count checks, which leaves the null list as the one fault. Hence
  // RAST_ERR_NULL_ARG here against RAST_ERR_BAD_VALUE for the two bad counts.
  G_PLINE plNoList{{}, 2, 0, nullptr};
  G_LINE ln{1, 1, 30, 30}, outLine;
  // unit has radius 1, which is refused as degenerate. Paired with flag 9 it still gives
  // RAST_ERR_BAD_VALUE, so the flag is checked before the radius. Paired with the small selection
  // it gives RAST_ERR_DEGENERATE, so the radius is checked before the size. circ, with radius 10,
  // gets past that check and reaches the size refusal.
  G_CIRC circ{40, 40, 10}, unit{40, 40, 1.0}, outCirc;
  G_ARC arc{40, 40, 10, 0, 2}, outArc;
  double width;
  int32_t status = 0;
  double rows, columns, cdpi, rdpi;
  // The two buffers are there to be non-null. Replacing one by null while its callback is set
  // makes the "sink no buffer" cases.
  int32_t sline[200];
  uint32_t words[8];
  // An open, empty stream lets the export and header cases get past the stream check to the
  // argument under test. Its length is measured at the end, so nothing else may write to it.
  FILE* f = tmpfile();
  ASSERT_NE(f, nullptr);

  // Many entries capture locals by reference, so the table has to be run before this function
  // returns.
  std::vector<Refusal> cases;
  typedef int32_t (*Combine)(rastImage, rastImage, int32_t);
  // The four calls share a signature and must refuse alike, so one loop makes five cases for each.
  for (auto [name, op] : {std::pair<const char*, Combine>{"and", rastAndImage},
                          {"or", rastOrImage}, {"xor", rastXorImage}, {"and not", rastAndNotImage}}) {
    // A std::string, because adding a literal to a plain const char* does not compile.
    const std::string n = name;
    // Two null images and a consume value of 2 are wrong at once. The null image must win, here
    // and in the next case, where the destination is valid.
    cases.push_back({n + " destination", [=] { return double(op(nullptr, nullptr, 2)); }, RAST_ERR_NULL_IMAGE});
    cases.push_back({n + " source", [=] { return double(op(A, nullptr, 2)); }, RAST_ERR_NULL_IMAGE});
    // 2 and -1 lie just outside the accepted 0 and 1, and both images are valid, so the range
    // check has to answer.
    cases.push_back({n + " consume 2", [=] { return double(op(A, B, 2)); }, RAST_ERR_BAD_VALUE});
    cases.push_back({n + " consume -1", [=] { return double(op(A, B, -1)); }, RAST_ERR_BAD_VALUE});
    // Consume is 1, a legal value, so the refusal comes from the state of J and not from the range
    // check.
    cases.push_back({n + " journaling source consumed", [=] { return double(op(A, J, 1)); },
                     RAST_ERR_SOURCE_JOURNAL});
  }
  // In the first group the three codes are equal, so they prove the refusals but not their order.
  // The object cases do show an order: image, selection, seed, window and context, and the size
  // comparison last, once no pointer is null.
  cases.insert(cases.end(), {
      {"not", [] { return double(rastNotImage(nullptr)); }, RAST_ERR_NULL_IMAGE},
      {"and image first", [&] { return double(rastImageAndImage(S, nullptr, nullptr)); }, RAST_ERR_NULL_IMAGE},
      {"and image second", [&] { return double(rastImageAndImage(S, A, nullptr)); }, RAST_ERR_NULL_IMAGE},
      {"and image destination last", [&] { return double(rastImageAndImage(nullptr, A, B)); }, RAST_ERR_NULL_IMAGE},

      {"object image", [] { return double(rastSelectObject(nullptr, nullptr, nullptr, nullptr, nullptr)); }, RAST_ERR_NULL_IMAGE},
      {"object selection", [&] { return double(rastSelectObject(A, nullptr, nullptr, nullptr, nullptr)); }, RAST_ERR_NULL_IMAGE},
      {"object seed", [&] { return double(rastSelectObject(A, S, nullptr, nullptr, nullptr)); }, RAST_ERR_NULL_ARG},
      {"object window", [&] { return double(rastSelectObject(A, S, &pt, nullptr, nullptr)); }, RAST_ERR_NULL_ARG},
      {"object context", [&] { return double(rastSelectObject(A, S, &pt, &win, nullptr)); }, RAST_ERR_NULL_GC},
      {"object other size", [&] { return double(rastSelectObject(A, Sm, &pt, &win, G)); }, RAST_ERR_BAD_VALUE},
  });
  typedef int32_t (*SeedSelect)(rastImage, rastImage, const G_PLINE*, const G_EXTENTS*, rastGC);
  // The cases outlive the loop, so op and the picture pointers are copied into the lambdas. pl,
  // win and the bad polylines belong to the test body and can be captured by reference.
  for (auto [name, op] : {std::pair<const char*, SeedSelect>{"points", rastSelectObjectPoints},
                          {"polylines", rastSelectObjectPolyLines}}) {
    const std::string n = name;
    cases.insert(cases.end(), {
        {n + " image", [=] { return double(op(nullptr, nullptr, nullptr, nullptr, nullptr)); }, RAST_ERR_NULL_IMAGE},
        {n + " selection", [=] { return double(op(A, nullptr, nullptr, nullptr, nullptr)); }, RAST_ERR_NULL_IMAGE},
        {n + " seeds", [=] { return double(op(A, S, nullptr, nullptr, nullptr)); }, RAST_ERR_NULL_ARG},
        {n + " window", [=, &pl] { return double(op(A, S, &pl, nullptr, nullptr)); }, RAST_ERR_NULL_ARG},
        {n + " context", [=, &pl, &win] { return double(op(A, S, &pl, &win, nullptr)); }, RAST_ERR_NULL_GC},
        {n + " no vertex", [=, &plNone, &win] { return double(op(A, S, &plNone, &win, G)); }, RAST_ERR_BAD_VALUE},
        {n + " beyond 16 bits", [=, &plHuge, &win] { return double(op(A, S, &plHuge, &win, G)); }, RAST_ERR_BAD_VALUE},
        {n + " no list", [=, &plNoList, &win] { return double(op(A, S, &plNoList, &win, G)); }, RAST_ERR_NULL_ARG},
        {n + " other size", [=, &pl, &win] { return double(op(A, Sm, &pl, &win, G)); }, RAST_ERR_BAD_VALUE},
    });
  }
  // The line, circle and arc cases keep 9 as kind or flag while a pointer is null, so null checks
  // must come before range checks. Line kind 3 is refused, whereas kind 2 passes and leaves flag 2
  // to be refused. The export calls test the image before the stream, although the stream is the
  // first argument. rastMirrorImage answers RAST_ERR_NOT_IMPLEMENTED even for an angle of 1e300,
  // while rastMirrorImageData refuses an infinite one as a bad value.
  cases.insert(cases.end(), {
      {"segment image", [] { return double(rastSelectSegment(nullptr, nullptr, nullptr, nullptr)); }, RAST_ERR_NULL_IMAGE},
      {"segment selection", [&] { return double(rastSelectSegment(A, nullptr, nullptr, nullptr)); }, RAST_ERR_NULL_IMAGE},
      {"segment pick", [&] { return double(rastSelectSegment(A, S, nullptr, nullptr)); }, RAST_ERR_NULL_ARG},
      {"segment window", [&] { return double(rastSelectSegment(A, S, &pt, nullptr)); }, RAST_ERR_NULL_ARG},
      {"segment other size", [&] { return double(rastSelectSegment(A, Sm, &pt, &win)); }, RAST_ERR_BAD_VALUE},
      {"window objects image", [] { return double(rastSelectWindowObjects(nullptr, nullptr, nullptr, 1, 0, 5, 0)); }, RAST_ERR_NULL_IMAGE},
      {"window objects selection", [&] { return double(rastSelectWindowObjects(A, nullptr, nullptr, 1, 0, 5, 0)); }, RAST_ERR_NULL_IMAGE},
      {"window objects window", [&] { return double(rastSelectWindowObjects(A, S, nullptr, 1, 0, 5, 0)); }, RAST_ERR_NULL_ARG},
      {"window objects other size", [&] { return double(rastSelectWindowObjects(A, Sm, &win, 1, 0, 5, 0)); }, RAST_ERR_BAD_VALUE},
      {"speckles image", [] { return double(rastSelectSpeckles(nullptr, nullptr, nullptr, nullptr, 3)); }, RAST_ERR_NULL_IMAGE},
      {"speckles selection", [&] { return double(rastSelectSpeckles(A, nullptr, nullptr, nullptr, 3)); }, RAST_ERR_NULL_IMAGE},
      {"speckles window", [&] { return double(rastSelectSpeckles(A, S, nullptr, nullptr, 3)); }, RAST_ERR_NULL_ARG},
      {"speckles context", [&] { return double(rastSelectSpeckles(A, S, &win, nullptr, 3)); }, RAST_ERR_NULL_GC},
      {"speckles other size", [&] { return double(rastSelectSpeckles(A, Sm, &win, G, 3)); }, RAST_ERR_BAD_VALUE},
      {"line image", [] { return double(rastSelectLine(nullptr, nullptr, nullptr, 9, 9, 0, nullptr, nullptr)); }, RAST_ERR_NULL_IMAGE},
      {"line selection", [&] { return double(rastSelectLine(A, nullptr, nullptr, 9, 9, 0, nullptr, nullptr)); }, RAST_ERR_NULL_IMAGE},
      {"line line", [&] { return double(rastSelectLine(A, S, nullptr, 9, 9, 0, nullptr, nullptr)); }, RAST_ERR_NULL_ARG},
      {"line out", [&] { return double(rastSelectLine(A, S, &ln, 9, 9, 0, nullptr, nullptr)); }, RAST_ERR_NULL_ARG},
      {"line out width", [&] { return double(rastSelectLine(A, S, &ln, 9, 9, 0, &outLine, nullptr)); }, RAST_ERR_NULL_ARG},
      {"line kind", [&] { return double(rastSelectLine(A, S, &ln, 3, 0, 0, &outLine, &width)); }, RAST_ERR_BAD_VALUE},
      {"line flag", [&] { return double(rastSelectLine(A, S, &ln, 2, 2, 0, &outLine, &width)); }, RAST_ERR_BAD_VALUE},
      {"line other size", [&] { return double(rastSelectLine(A, Sm, &ln, 0, 0, 0, &outLine, &width)); }, RAST_ERR_BAD_VALUE},
      {"circle image", [] { return double(rastSelectCircle(nullptr, nullptr, nullptr, 9, 0, nullptr, nullptr)); }, RAST_ERR_NULL_IMAGE},
      {"circle selection", [&] { return double(rastSelectCircle(A, nullptr, nullptr, 9, 0, nullptr, nullptr)); }, RAST_ERR_NULL_IMAGE},
      {"circle circle", [&] { return double(rastSelectCircle(A, S, nullptr, 9, 0, nullptr, nullptr)); }, RAST_ERR_NULL_ARG},
      {"circle out", [&] { return double(rastSelectCircle(A, S, &unit, 9, 0, nullptr, nullptr)); }, RAST_ERR_NULL_ARG},
      {"circle out width", [&] { return double(rastSelectCircle(A, S, &unit, 9, 0, &outCirc, nullptr)); }, RAST_ERR_NULL_ARG},
      {"circle flag before radius", [&] { return double(rastSelectCircle(A, S, &unit, 9, 0, &outCirc, &width)); }, RAST_ERR_BAD_VALUE},
      {"circle radius 1", [&] { return double(rastSelectCircle(A, Sm, &unit, 1, 0, &outCirc, &width)); }, RAST_ERR_DEGENERATE},
      {"circle other size", [&] { return double(rastSelectCircle(A, Sm, &circ, 1, 0, &outCirc, &width)); }, RAST_ERR_BAD_VALUE},
      {"arc image", [] { return double(rastSelectArc(nullptr, nullptr, nullptr, 9, 9, 0, nullptr, nullptr)); }, RAST_ERR_NULL_IMAGE},
      {"arc selection", [&] { return double(rastSelectArc(A, nullptr, nullptr, 9, 9, 0, nullptr, nullptr)); }, RAST_ERR_NULL_IMAGE},
      {"arc arc", [&] { return double(rastSelectArc(A, S, nullptr, 9, 9, 0, nullptr, nullptr)); }, RAST_ERR_NULL_ARG},
      {"arc out", [&] { return double(rastSelectArc(A, S, &arc, 9, 9, 0, nullptr, nullptr)); }, RAST_ERR_NULL_ARG},
      {"arc out width", [&] { return double(rastSelectArc(A, S, &arc, 9, 9, 0, &outArc, nullptr)); }, RAST_ERR_NULL_ARG},
      {"arc kind", [&] { return double(rastSelectArc(A, S, &arc, -1, 0, 0, &outArc, &width)); }, RAST_ERR_BAD_VALUE},
      {"arc flag", [&] { return double(rastSelectArc(A, S, &arc, 0, -1, 0, &outArc, &width)); }, RAST_ERR_BAD_VALUE},
      {"arc other size", [&] { return double(rastSelectArc(A, Sm, &arc, 0, 0, 0, &outArc, &width)); }, RAST_ERR_BAD_VALUE},

      {"translate data", [] { return ok(rastTranslateImageData(nullptr, 1, 1, 0)); }, RAST_ERR_NULL_IMAGE},
      {"translate data journaling", [&] { return ok(rastTranslateImageData(J, 5, 3, 0)); }, RAST_ERR_JOURNALING},
      {"translate image", [] { return ok(rastTranslateImage(nullptr, 1, 1, 0)); }, RAST_ERR_NULL_IMAGE},
      {"translate", [&] { return ok(rastTranslateImage(A, 1, 1, 0)); }, RAST_ERR_NOT_IMPLEMENTED},
      {"scale image", [] { return ok(rastScaleImage(nullptr, 2, 2, 1)); }, RAST_ERR_NULL_IMAGE},
      {"scale rows below 1", [&] { return ok(rastScaleImage(A, 0.01, 2, 1)); }, RAST_ERR_BAD_VALUE},
      {"scale columns too many", [&] { return ok(rastScaleImage(A, 1, 2e7, 1)); }, RAST_ERR_BAD_VALUE},
      {"scale NaN", [&] { return ok(rastScaleImage(A, std::nan(""), 1, 0)); }, RAST_ERR_BAD_VALUE},
      {"scale window image", [] { return ok(rastScaleImageWindow(nullptr, 10, 10, nullptr)); }, RAST_ERR_NULL_IMAGE},
      {"scale window window", [&] { return ok(rastScaleImageWindow(A, 10, 10, nullptr)); }, RAST_ERR_NULL_ARG},
      {"scale window outside", [&] { return ok(rastScaleImageWindow(A, 10, 10, &dispOut)); }, RAST_ERR_BAD_VALUE},
      {"scale data image", [] { return ok(rastScaleImageData(nullptr, nullptr, 2, 2, 0)); }, RAST_ERR_NULL_IMAGE},
      {"scale data base", [&] { return ok(rastScaleImageData(A, nullptr, 2, 2, 0)); }, RAST_ERR_NULL_ARG},
      {"scale data factor 0", [&] { return ok(rastScaleImageData(A, &pt, 0, 2, 0)); }, RAST_ERR_BAD_VALUE},
      {"scale data protected", [&] { return ok(rastScaleImageData(Pr, &pt, 2, 2, 0)); }, RAST_ERR_FAILED},
      {"rotate image", [] { return ok(rastRotateImage(nullptr, 1, nullptr, 0)); }, RAST_ERR_NULL_IMAGE},
      {"rotate journaling", [&] { return ok(rastRotateImage(J, 1, &outPoint, 0)); }, RAST_ERR_JOURNALING},
      {"rotate data image", [] { return ok(rastRotateImageData(nullptr, nullptr, 1, 0)); }, RAST_ERR_NULL_IMAGE},
      {"rotate data pivot", [&] { return ok(rastRotateImageData(A, nullptr, 1, 0)); }, RAST_ERR_NULL_ARG},
      {"rotate data angle", [&] { return ok(rastRotateImageData(A, &pt, std::nan(""), 0)); }, RAST_ERR_BAD_VALUE},
      {"rotate data protected", [&] { return ok(rastRotateImageData(Pr, &pt, 1, 0)); }, RAST_ERR_FAILED},
      {"mirror image", [] { return ok(rastMirrorImage(nullptr, nullptr, 1, 0)); }, RAST_ERR_NULL_IMAGE},
      {"mirror point", [&] { return ok(rastMirrorImage(A, nullptr, 1, 0)); }, RAST_ERR_NULL_ARG},
      {"mirror", [&] { return ok(rastMirrorImage(A, &pt, 1e300, 0)); }, RAST_ERR_NOT_IMPLEMENTED},
      {"mirror data image", [] { return ok(rastMirrorImageData(nullptr, nullptr, 1, 0)); }, RAST_ERR_NULL_IMAGE},
      {"mirror data point", [&] { return ok(rastMirrorImageData(A, nullptr, 1, 0)); }, RAST_ERR_NULL_ARG},
      {"mirror data angle", [&] { return ok(rastMirrorImageData(A, &pt, INFINITY, 0)); }, RAST_ERR_BAD_VALUE},
      {"mirror data protected", [&] { return ok(rastMirrorImageData(Pr, &pt, 1, 0)); }, RAST_ERR_FAILED},
      {"diagonal image", [] { return ok(rastDiagonalMirrorImage(nullptr, nullptr, 0)); }, RAST_ERR_NULL_IMAGE},
      {"diagonal second", [&] { return ok(rastDiagonalMirrorImage(A, nullptr, 0)); }, RAST_ERR_NULL_ARG},
      {"horizontal", [] { return ok(rastHorizontalMirrorImage(nullptr, nullptr, 0)); }, RAST_ERR_NULL_IMAGE},
      {"vertical", [] { return ok(rastVerticalMirrorImage(nullptr, nullptr, 0)); }, RAST_ERR_NULL_IMAGE},
      {"shear", [] { return ok(rastShearImage(nullptr, 0.5, 0.5, 0)); }, RAST_ERR_NULL_IMAGE},

      {"import", [] { return ok(rastImportImage(nullptr, 0, nullptr, nullptr, nullptr, nullptr)); }, RAST_ERR_NULL_ARG},
      {"import scale", [] { return ok(rastImportScaleImage(nullptr, 0, nullptr, nullptr, nullptr, 200, 200, nullptr)); }, RAST_ERR_NULL_ARG},
      {"export image first", [] { return double(rastExportImage(nullptr, nullptr, 1, nullptr, nullptr, nullptr)); }, RAST_ERR_NULL_IMAGE},
      {"export stream", [&] { return double(rastExportImage(nullptr, A, 1, nullptr, nullptr, nullptr)); }, RAST_ERR_NULL_ARG},
      {"export window image first", [] { return double(rastExportImageWindow(nullptr, nullptr, 1, nullptr, nullptr, nullptr, nullptr, 0)); }, RAST_ERR_NULL_IMAGE},
      {"export window stream", [&] { return double(rastExportImageWindow(nullptr, A, 1, nullptr, nullptr, nullptr, nullptr, 0)); }, RAST_ERR_NULL_ARG},
      {"export window window", [&] { return double(rastExportImageWindow(f, A, 1, nullptr, nullptr, nullptr, nullptr, 0)); }, RAST_ERR_NULL_ARG},
      {"export window outside", [&] { return double(rastExportImageWindow(f, A, 1, nullptr, nullptr, nullptr, &winOut, 0)); }, RAST_ERR_BAD_VALUE},
      {"export window negative", [&] { return double(rastExportImageWindow(f, A, 1, nullptr, nullptr, nullptr, &winNeg, 1)); }, RAST_ERR_BAD_VALUE},
      {"header stream", [&] { return double(rastReadHeaderFromImageFile(nullptr, 0, nullptr, &rows, &columns, &cdpi, &rdpi, &status)); }, RAST_ERR_NULL_ARG},
      {"header rows", [&] { return double(rastReadHeaderFromImageFile(f, 0, nullptr, nullptr, &columns, &cdpi, &rdpi, &status)); }, RAST_ERR_NULL_ARG},
      {"header status", [&] { return double(rastReadHeaderFromImageFile(f, 0, nullptr, &rows, &columns, &cdpi, &rdpi, nullptr)); }, RAST_ERR_NULL_ARG},

      {"bitmap image", [] { return double(rastDisplayImageAsBitmap(nullptr, nullptr, nullptr, nullptr, nullptr)); }, RAST_ERR_NULL_IMAGE},
      {"bitmap record", [&] { return double(rastDisplayImageAsBitmap(A, nullptr, nullptr, nullptr, nullptr)); }, RAST_ERR_NULL_ARG},
      {"bitmap", [&] { return double(rastDisplayImageAsBitmap(A, nullptr, nullptr, nullptr, &win)); }, RAST_ERR_NOT_IMPLEMENTED},
      {"line draw image", [] { return double(rastDisplayImageAsLineDraw(nullptr, countSpan, 0, 0, 10, 10, nullptr)); }, RAST_ERR_NULL_IMAGE},
      {"line draw window", [&] { return double(rastDisplayImageAsLineDraw(A, countSpan, 0, 0, 10, 10, nullptr)); }, RAST_ERR_NULL_ARG},
      {"line draw outside", [&] { return double(rastDisplayImageAsLineDraw(A, countSpan, 0, 0, 10, 10, &dispOut)); }, RAST_ERR_BAD_VALUE},
      {"line draw no span", [&] { return double(rastDisplayImageAsLineDraw(A, nullptr, 0, 0, 10, 10, &win)); }, RAST_ERR_NULL_ARG},
      {"display image", [&] { return double(rastDisplayImage(nullptr, nullptr, countStart, countEnd, sline, countSline, words, countWords, 0, 0, 10, 10, nullptr)); }, RAST_ERR_NULL_IMAGE},
      {"display window", [&] { return double(rastDisplayImage(A, nullptr, countStart, countEnd, sline, countSline, words, countWords, 0, 0, 10, 10, nullptr)); }, RAST_ERR_NULL_ARG},
      {"display no sink", [&] { return double(rastDisplayImage(A, nullptr, countStart, countEnd, sline, nullptr, words, nullptr, 0, 0, 10, 10, &dispOut)); }, RAST_ERR_NULL_ARG},
      {"display sline sink no buffer", [&] { return double(rastDisplayImage(A, nullptr, countStart, countEnd, nullptr, countSline, words, nullptr, 0, 0, 10, 10, &dispOut)); }, RAST_ERR_NULL_ARG},
      {"display words sink no buffer", [&] { return double(rastDisplayImage(A, nullptr, countStart, countEnd, sline, countSline, nullptr, countWords, 0, 0, 10, 10, &dispOut)); }, RAST_ERR_NULL_ARG},
      {"display outside", [&] { return double(rastDisplayImage(A, nullptr, countStart, countEnd, sline, countSline, words, countWords, 0, 0, 10, 10, &dispOut)); }, RAST_ERR_BAD_VALUE},
  });
  // Reset right before the run so that the count covers these calls alone, also when the test is
  // repeated in one process.
  gCallbacks = 0;
  // Runs while f is open and the captured locals are alive. A picture or context added to the
  // cases should be added to these lists too.
  apitest::expectRefusals(cases, {A, B, S, Sm, J, Pr}, {G});
  EXPECT_EQ(gCallbacks, 0);
  // Moving to the end makes ftell give the file's length, and fseek first writes out buffered
  // data, so bytes still waiting in the stream would be counted as well.
  fseek(f, 0, SEEK_END);
  EXPECT_EQ(ftell(f), 0);
  // Closing a tmpfile stream also deletes the file, so nothing is left behind on this path.
  fclose(f);
}

}  // namespace
