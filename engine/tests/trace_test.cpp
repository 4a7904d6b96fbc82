// The call trace: the statements written for a scripted sequence of calls,
// the switch by VYRTRACE, and a file that cannot be opened yet. Tracing is
// switched per process, so each case makes its calls in a child process of
// its own and the parent reads the file it left.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <regex>

#include "engine/tests/engine_support.h"

namespace {

using enginetest::EngineTest;
using enginetest::fileBytes;

// Only its address matters: the trace writes the fixed name setColorFunc for it.
void setColour(int32_t, int32_t) {}

// Runs calls in a child with VYRTRACE set to trace (or unset when null).
void inChild(const char* trace, const std::function<void()>& calls) {
  const pid_t pid = fork();
  ASSERT_NE(pid, -1);
  if (pid == 0) {
    // Set in the child alone, so the parent's environment stays as it was, and set before calls
    // runs, because the first RasterEdit call settles whether the process traces.
    if (trace) setenv("VYRTRACE", trace, 1);
    else unsetenv("VYRTRACE");
    calls();
    // _exit runs no exit handlers and flushes no stdio buffers, so the child does not repeat
    // output the parent had pending. It also means that a trace line still held in a buffer would
    // be lost: each statement must have reached the file by the time its call returns. Checks
    // belong in the parent, since a failed expectation inside calls would not change this exit
    // status.
    _exit(0);
  }
  int status = 0;
  // The wait also guarantees that the file is complete before the parent reads it. A child ended
  // by a signal fails WIFEXITED, so a crash in a traced call is reported here rather than as a
  // short file.
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The trace without its header line, which carries the time.
std::string body(const std::string& text) {
  // The header is a blank line, a comment with the time in the fixed form of ctime, and another
  // blank line. A day below ten is padded with a blank, hence the class [ 0-9] for its first
  // character.
  static const std::regex header(
      "^\n// This trace created [A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} "
      "[0-9]{4}\n\n");
  std::smatch m;
  EXPECT_TRUE(std::regex_search(text, m, header)) << text.substr(0, 80);
  // Only the first header is taken off, so text appended by a second process keeps its own.
  // Without a match the text comes back whole, and the caller's comparison then shows what was
  // written. The match points into text, so the suffix is copied out as a string.
  return m.empty() ? text : m.suffix().str();
}

class Trace : public EngineTest {};

// The calls' statuses are not looked at; what counts is the text they leave. Fields mostly get
// differing values so that two swapped members would show. The comparison covers the whole body,
// so a command added to the script needs its statements at the same place in the expected text.
TEST_F(Trace, ScriptedSequenceWritesTheseStatements) {
  const std::string trace = path("trace.c");
  inChild(trace.c_str(), [] {
    reditLoad load{};
    // The trace doubles backslashes in file names, so that the written statement is a C literal
    // for the same path: C:\maps becomes C:\\maps in the file.
    std::strcpy(load.fn, "C:\\maps\\a.rlc");
    RasterEdit(REDIT_LOAD, &load);
    // Width 64, height 48, row resolution 200 and column resolution 300; the trace writes them
    // with six decimals although they are given here as whole numbers.
    reditCreate create{64, 48, 200, 300};
    RasterEdit(REDIT_CREATE, &create);
    reditColor colour{1, 0, 2, setColour};
    RasterEdit(REDIT_COLOR, &colour);
    // All members are null, yet the trace names a function or buffer for each one, such as
    // zoomFunc and SlineBuff. The load record's null callback, in contrast, is written as 0.
    reditFunction functions{};
    RasterEdit(REDIT_FUNCTION, &functions);
    // The height comes first in this record: 5 is written as the height and 7 as the width. The
    // expected text then has REDIT_PICK_CUT and REDIT_ADD, which the script does not call itself,
    // before the polygon's statements.
    reditSpeckle speckle{5, 7, 1};
    RasterEdit(REDIT_SPECKLE, &speckle);
    G_POINT triangle[] = {{1, 2}, {30.5, 2}, {1, 40.25}};
    // The vertices are written first, one pair of statements each into aPoints, then the count of
    // 3 and the address of aPoints[0]. The 1 after the count leaves no statement here, whereas the
    // polyline's corresponding member is written as its closed flag.
    reditPolygon polygon{{}, 3, 1, triangle};
    RasterEdit(REDIT_POLYGON, &polygon);
    // The point's coordinates are written as assignments, but the call statement that follows
    // passes NULL. REDIT_BEGIN_RASTERIZE below does the same with its colour.
    G_POINT object{3.5, 4.25};
    RasterEdit(REDIT_OBJECT, &object);
    RasterEdit(REDIT_CANCEL, nullptr);
    reditRasterize rasterize{1};
    RasterEdit(REDIT_BEGIN_RASTERIZE, &rasterize);
    G_POINT path[] = {{0, 0}, {10, 12}};
    // Two vertices, not closed, width 1. The numbering of aPoints starts again at 0 for each
    // command, so these overwrite the triangle's points in the written program.
    reditPLine pline{{{}, 2, 0, path}, 1};
    RasterEdit(REDIT_PLINE, &pline);
    RasterEdit(REDIT_END_RASTERIZE, nullptr);
    // The record holds the centre, the radius 8 and then the angles 0 and 1.5; the trace writes
    // the radius after the angles. Angles get far more decimals than the six that lengths get.
    reditArc arc{{20, 20, 8, 0, 1.5}, {}, 2};
    RasterEdit(REDIT_ARC, &arc);
    reditRectArray array{2, 3, 10.5, -4};
    RasterEdit(REDIT_RECT_ARRAY, &array);
    // These two codes have no command name in the trace, which writes their number in an "Unknown
    // command" line instead of leaving them out.
    RasterEdit(18, nullptr);
    RasterEdit(113, nullptr);
    // Two 32-bit words hold the 64 columns of the picture created above. Reading the row leaves no
    // statement: in the expected text the line for 113 is followed directly by REDIT_AUTODESKEW.
    uint32_t words[2] = {};
    reditRow row{0, words};
    RasterEdit(REDIT_GET_ROW, &row);
    RasterEdit(REDIT_AUTODESKEW, nullptr);
    // The text is compared byte for byte, including the blank and tab that open this command's
    // mode line where the others have four blanks.
    reditEdge edge{1, nullptr};
    RasterEdit(REDIT_EDGE, &edge);
    char ref[] = "C:\\ocr\\ref.dat";
    // A null file name is written as the quoted word "NULL"; the other name has its backslashes
    // doubled.
    reditTextTouchInit touch{nullptr, ref};
    RasterEdit(REDIT_TEXT_TOUCH_INIT, &touch);
    G_POINT from[] = {{1, 2}}, to[] = {{3, 4.5}};
    // The count of pairs comes first and the type last. The point statements name their index as
    // the text cVerts instead of a number, unlike the numbered aPoints of the polygon.
    reditWarp warp{1, 1, from, to};
    RasterEdit(REDIT_WARP, &warp);
    reditSave save{};
    // The name is out\"x".tif. Its backslash is doubled in the trace, while the double quotes go
    // through unchanged.
    std::strcpy(save.fn, "out\\\"x\".tif");
    save.fmt = 10;
    RasterEdit(REDIT_SAVE, &save);
  });
  EXPECT_EQ(body(fileBytes(trace)),
            "    strcpy(REDIT_LOAD_FN(&aHandleLoad), \"C:\\\\maps\\\\a.rlc\");\n"
            "    REDIT_LOAD_ANGLE(&aHandleLoad)             = 0.0000000000000000000000;\n"
            "    REDIT_LOAD_FMT(&aHandleLoad)               = 0;\n"
            "    REDIT_LOAD_COLUMN_DPI(&aHandleLoad)        = 0.000000;\n"
            "    REDIT_LOAD_ROW_DPI(&aHandleLoad)           = 0.000000;\n"
            "    REDIT_LOAD_CALLBACK(&aHandleLoad)  = 0;\n"
            "    RasterEdit(REDIT_LOAD, &aHandleLoad);\n"
            "    REDIT_CREATE_WIDTH(&aHandleCreate)         = 64.000000;\n"
            "    REDIT_CREATE_HEIGHT(&aHandleCreate)        = 48.000000;\n"
            "    REDIT_CREATE_ROW_DPI(&aHandleCreate)       = 200.000000;\n"
            "    REDIT_CREATE_COL_DPI(&aHandleCreate)       = 300.000000;\n"
            "    RasterEdit(REDIT_CREATE, &aHandleCreate);\n"
            "    REDIT_COLOR_FG(&aHandleColor)              = 1;\n"
            "    REDIT_COLOR_BG(&aHandleColor)              = 0;\n"
            "    REDIT_COLOR_HL(&aHandleColor)              = 2;\n"
            "    REDIT_COLOR_FN(&aHandleColor)              = setColorFunc;\n"
            "    RasterEdit(REDIT_COLOR, &aHandleColor);\n"
            "    REDIT_FUNCTION_ADDRESS(&aHandleFunction)   = zoomFunc;\n"
            "    REDIT_FUNCTION_INIT_ADDRESS(&aHandleFunction) = DispInitFunc;\n"
            "    REDIT_FUNCTION_TERM_ADDRESS(&aHandleFunction) = DispTermFunc;\n"
            "    REDIT_FUNCTION_SLINE_ADDRESS(&aHandleFunction) = SlineFunc;\n"
            "    REDIT_FUNCTION_BITMAP_ADDRESS(&aHandleFunction) = BitmapFunc;\n"
            "    REDIT_FUNCTION_SLINE_BUFFER(&aHandleFunction) = SlineBuff;\n"
            "    REDIT_FUNCTION_BITMAP_BUFFER(&aHandleFunction) = BitmapBuff;\n"
            "    REDIT_FUNCTION_CONTEXT(&aHandleFunction)   = &userContext;\n"
            "    RasterEdit(REDIT_FUNCTION, &aHandleFunction);\n"
            "    REDIT_SPECKLE_WIDTH(&aHandleSpeckle)       = 7.000000;\n"
            "    REDIT_SPECKLE_HEIGHT(&aHandleSpeckle)      = 5.000000;\n"
            "    REDIT_SPECKLE_MODE(&aHandleSpeckle)        = 1;\n"
            "    RasterEdit(REDIT_SPECKLE, &aHandleSpeckle);\n"
            "    RasterEdit(REDIT_PICK_CUT, NULL);\n"
            "    RasterEdit(REDIT_ADD, NULL);\n"
            "    G_XPOINT(&aPoints[0]) = 1.000000;\n"
            "    G_YPOINT(&aPoints[0]) = 2.000000;\n"
            "    G_XPOINT(&aPoints[1]) = 30.500000;\n"
            "    G_YPOINT(&aPoints[1]) = 2.000000;\n"
            "    G_XPOINT(&aPoints[2]) = 1.000000;\n"
            "    G_YPOINT(&aPoints[2]) = 40.250000;\n"
            "    G_PGON_VERTCNT(&REDIT_POLYGON_POLY(&aHandlePolygon)) = 3;\n"
            "    G_PGON_VERTLST(&REDIT_POLYGON_POLY(&aHandlePolygon))  = &aPoints[0];\n"
            "    RasterEdit(REDIT_POLYGON, &aHandlePolygon);\n"
            "    G_XPOINT(&aHandleObject)                   = 3.500000;\n"
            "    G_YPOINT(&aHandleObject)                   = 4.250000;\n"
            "    RasterEdit(REDIT_OBJECT, NULL);\n"
            "    RasterEdit(REDIT_CANCEL, NULL);\n"
            "    REDIT_RASTERIZE_COLOR(&aHandleRasterize)   = 1;\n"
            "    RasterEdit(REDIT_BEGIN_RASTERIZE, NULL);\n"
            "    G_XPOINT(&aPoints[0]) = 0.000000;\n"
            "    G_YPOINT(&aPoints[0]) = 0.000000;\n"
            "    G_XPOINT(&aPoints[1]) = 10.000000;\n"
            "    G_YPOINT(&aPoints[1]) = 12.000000;\n"
            "    G_PLINE_VERTCNT(&REDIT_PLINE_SOURCE(&aHandlePLine)) = 2;\n"
            "    G_PLINE_VERTLST(&REDIT_PLINE_SOURCE(&aHandlePLine))  = &aPoints[0];\n"
            "    G_PLINE_CLOSED(&REDIT_PLINE_SOURCE(&aHandlePLine)) = 0;\n"
            "    REDIT_PLINE_WIDTH(&aHandlePLine)           = 1;\n"
            "    RasterEdit(REDIT_PLINE, &aHandlePLine);\n"
            "    RasterEdit(REDIT_END_RASTERIZE, NULL);\n"
            "    G_ARC_XCENTER(&REDIT_ARC_SOURCE(&aHandleArc)) = 20.000000;\n"
            "    G_ARC_YCENTER(&REDIT_ARC_SOURCE(&aHandleArc)) = 20.000000;\n"
            "    G_ARC_STANGLE(&REDIT_ARC_SOURCE(&aHandleArc)) = 0.0000000000000000000000;\n"
            "    G_ARC_ENDANGLE(&REDIT_ARC_SOURCE(&aHandleArc)) = 1.5000000000000000000000;\n"
            "    G_ARC_RADIUS(&REDIT_ARC_SOURCE(&aHandleArc)) = 8.000000;\n"
            "    REDIT_ARC_WIDTH(&aHandleArc)               = 2;\n"
            "    RasterEdit(REDIT_ARC, &aHandleArc);\n"
            "    REDIT_RECT_ARRAY_NCOLS(aHandleRectArray)   = 2;\n"
            "    REDIT_RECT_ARRAY_NROWS(aHandleRectArray)   = 3;\n"
            "    REDIT_RECT_ARRAY_XTRAN(aHandleRectArray)   = 10.500000;\n"
            "    REDIT_RECT_ARRAY_YTRAN(aHandleRectArray)   = -4.000000;\n"
            "    RasterEdit(REDIT_RECT_ARRAY, &aHandleRectArray);\n"
            "    Unknown command = 18;\n"
            "    Unknown command = 113;\n"
            "    RasterEdit(REDIT_AUTODESKEW);\n"
            " \tREDIT_EDGE_MODE(aHandleEdge) = 1\n"
            "    RasterEdit(REDIT_EDGE, &aHandleEdge);\n"
            "    aHandleTextTouchInit.cfgFileName  = \"NULL\";\n"
            "    aHandleTextTouchInit.refFileName  = \"C:\\\\ocr\\\\ref.dat\";\n"
            "    RasterEdit(REDIT_TEXT_TOUCH_INIT, &aHandleTextTouchInit);\n"
            "    REDIT_WARP_NUMBER_OF_POINTS((reditWarp *) &aHandleWarp)  = 1;\n"
            "    G_XPOINT( REDIT_WARP_SOURCE_POINT((reditWarp *) &aHandleWarp, cVerts) )  = 1.000000;\n"
            "    G_YPOINT( REDIT_WARP_SOURCE_POINT((reditWarp *) &aHandleWarp, cVerts) )  = 2.000000;\n"
            "    G_XPOINT( REDIT_WARP_DEST_POINT((reditWarp *) &aHandleWarp, cVerts) )  = 3.000000;\n"
            "    G_YPOINT( REDIT_WARP_DEST_POINT((reditWarp *) &aHandleWarp, cVerts) )  = 4.500000;\n"
            "    REDIT_WARP_TYPE((reditWarp *) &aHandleWarp)  = 1;\n"
            "    RasterEdit(REDIT_WARP, &aHandleWarp);\n"
            "    strcpy(REDIT_SAVE_FN(&aHandleSave), \"out\\\\\"x\".tif\");\n"
            "    REDIT_SAVE_ANGLE(&aHandleSave)             = 0.0000000000000000000000;\n"
            "    REDIT_SAVE_FMT(&aHandleSave)               = 10;\n"
            "    REDIT_SAVE_CALLBACK(&aHandleSave)  = 0;\n"
            "    RasterEdit(REDIT_SAVE, &aHandleSave);\n");
}

TEST_F(Trace, TextRecognitionRecordsAreWrittenMemberByMember) {
  const std::string trace = path("trace.c");
  inChild(trace.c_str(), [] {
    // The negative angle shows that the 16-bit values are written with their sign. The count,
    // which comes second in the record, is written first.
    int16_t orientations[] = {0, -90};
    reditICRInit init{orientations, 2};
    RasterEdit(REDIT_TEXT_ICR_INIT, &init);
    char dictionary[] = "d:\\words.dic", similar[] = "sim.dat";
    char* names[] = {dictionary};
    int32_t flags[] = {7};
    // The similarity file's name gets a malloc statement of its own, sized for the text and its
    // terminator: sim.dat has 7 characters, so 8 is written.
    reditTextWordInit words{1, names, flags, 0, similar};
    RasterEdit(REDIT_TEXT_WORD_INIT, &words);
    // The three characters O, 0 and a backslash. Unlike the backslashes of the dictionary names,
    // this one is written single.
    char ambiguous[] = "O0\\";
    char* list[] = {ambiguous};
    // The 1, 1 after the null callback are icrflag and delraster, yet the expected trace has
    // delraster as 0. Null pointers among the callbacks are written as NULL here, not as the name
    // of a function.
    reditTextConvert text{2.9, 1.5, 80, list, 1, nullptr, 1, 1, 3, 4, 90, nullptr, 0, 60, 90,
                          nullptr, 1};
    RasterEdit(REDIT_CONVERT_TEXT, &text);
  });
  EXPECT_EQ(body(fileBytes(trace)),
            "    aHandleICRInit.numOfOrients  = 2;\n"
            "    orientations[0] = 0;\n"
            "    orientations[1] = -90;\n"
            "    aHandleICRInit.orientations  = &orientations[0];\n"
            "    RasterEdit(REDIT_TEXT_ICR_INIT, &aHandleICRInit);\n"
            "    aHandleTextWordInit.dictCount  = 1;\n"
            "    \t aHandleTextWordInit.dictNameList = (char **)calloc(aHandleTextWordInit.dictCount, "
            "sizeof(char *));\n"
            "    \t aHandleTextWordInit.errorFlagList = (int *)calloc(aHandleTextWordInit.dictCount, "
            "sizeof(int));\n"
            "    aHandleTextWordInit.dictNameList[0]  = \"d:\\\\words.dic\";\n"
            "    aHandleTextWordInit.errorFlagList[0]  = 7;\n"
            "    aHandleTextWordInit.trainIndex  = 0;\n"
            "\t  aHandleTextWordInit.simFileName = malloc(8);\n"
            "    aHandleTextWordInit.simFileName  = \"sim.dat\";\n"
            "    RasterEdit(REDIT_TEXT_WORD_INIT, &aHandleTextWordInit);\n"
            "    aHandleTextConvert.char_alignment  = 2.900000;\n"
            "    aHandleTextConvert.spacesize  = 1.500000;\n"
            "    aHandleTextConvert.recogthresh  = 80.000000;\n"
            "    aHandleTextConvert.numAmbiguous  = 1;\n"
            "    aHandleTextConvert.ambiguous  = ambiguous;\n"
            "    strcpy (aHandleTextConvert.ambiguous[0], \"O0\\\");\n"
            "    aHandleTextConvert.ambiguous  = &aHandleTextConvert.ambiguous[0];\n"
            "    aHandleTextConvert.callback  = NULL;\n"
            "    aHandleTextConvert.icrflag  = 1;\n"
            "    aHandleTextConvert.delraster  = 0;\n"
            "    aHandleTextConvert.maxSpaces  = 3;\n"
            "    aHandleTextConvert.minCharSize  = 4;\n"
            "    aHandleTextConvert.maxCharSize  = 90;\n"
            "    aHandleTextConvert.ptrVerifyFunction  = NULL;\n"
            "    aHandleTextConvert.wordflag  = 0;\n"
            "    aHandleTextConvert.wordlowsim  = 60;\n"
            "    aHandleTextConvert.wordhighsim  = 90;\n"
            "    aHandleTextConvert.ptrWordVerifyFunction  = NULL;\n"
            "    aHandleTextConvert.touchflag  = 1;\n"
            "    RasterEdit(REDIT_CONVERT_TEXT, &aHandleTextConvert);\n");
}

// The conversion and clean-up records: the trace's own lines, then the fields
// a replay needs to convert alike (switches, gap, the MAP widths and unit).
TEST_F(Trace, ConversionAndCleanUpRecordsWriteTheseStatements) {
  const std::string trace = path("trace.c");
  inChild(trace.c_str(), [] {
    G_POINT rectify[] = {{5, 6}, {0.5, 0}};
    // The callback is null but is still written as convertCallBack. Of the five switches after it
    // only the third, the line style, is 0, so a mix-up with that one would show. The last member
    // is a polygon of two points, written through aPoints like any other, before the remaining
    // switches and the gap of 12.
    reditConvert convert{2.5, 1, 0.75, 0, 1, nullptr, 1, 1, 0, 1, 1, 12, {{}, 2, 0, rectify}};
    RasterEdit(REDIT_CONVERT, &convert);
    // The contour record carries no count for this array, and the trace writes eight entries
    // whenever the pointer is set, so a caller has to supply eight.
    double widths[8] = {0.01, 0.02, 0.03, 0.04, 0.05, 0.06, 0.08, 0.125};
    reditContour contour{0.2, widths, 1.5, 3, 1, 0, 1, nullptr, 0, 'M'};
    RasterEdit(REDIT_CONTOUR, &contour);
    // The other branch of both special cases. Null widths give a single NULL statement and no
    // aLineWidths lines. The unit is an apostrophe, which could not stand between apostrophes as a
    // C character, so its code 39 is written instead of the quoted form used for 'M'.
    reditContour bare{0, nullptr, 0, 0, 0, 0, 0, nullptr, 1, '\''};
    RasterEdit(REDIT_CONTOUR, &bare);
    reditClean clean{6};
    RasterEdit(REDIT_AUTOCLEANIOP, &clean);
    RasterEdit(REDIT_TEXT_EXTRACT, nullptr);
  });
  EXPECT_EQ(body(fileBytes(trace)),
            "    REDIT_CONVERT_ORTHO_TOLERANCE(&aHandleConvert) = 2.500000;\n"
            "    REDIT_CONVERT_ORTHO_USE_WIDTH(&aHandleConvert) = 1;\n"
            "    REDIT_CONVERT_GRID_TOLERANCE(&aHandleConvert) = 0.750000;\n"
            "    REDIT_CONVERT_GRID_USE_WIDTH(&aHandleConvert) = 0;\n"
            "    REDIT_CONVERT_COMPOSED_SEGMENTS(&aHandleConvert) = 1;\n"
            "    REDIT_CONVERT_PROMOTE_ALIGNMENTS(&aHandleConvert) = 1;\n"
            "    REDIT_CONVERT_ERASE(&aHandleConvert)       = 1;\n"
            "    REDIT_CONVERT_FUNCTION(&aHandleConvert)    = convertCallBack;\n"
            "    G_XPOINT(&aPoints[0]) = 5.000000;\n"
            "    G_YPOINT(&aPoints[0]) = 6.000000;\n"
            "    G_XPOINT(&aPoints[1]) = 0.500000;\n"
            "    G_YPOINT(&aPoints[1]) = 0.000000;\n"
            "    G_PGON_VERTCNT(&REDIT_CONVERT_RECTIFY_INFO(&aHandleConvert)) = 2;\n"
            "    G_PGON_VERTLST(&REDIT_CONVERT_RECTIFY_INFO(&aHandleConvert))  = &aPoints[0];\n"
            "    REDIT_CONVERT_ARROWHEADS(&aHandleConvert)  = 1;\n"
            "    REDIT_CONVERT_LINESTYLE(&aHandleConvert)   = 0;\n"
            "    REDIT_CONVERT_USE_REFERENCES(&aHandleConvert) = 1;\n"
            "    REDIT_CONVERT_GAP_JUMP(&aHandleConvert)    = 12;\n"
            "    RasterEdit(REDIT_CONVERT, &aHandleConvert);\n"
            "    REDIT_CONTOUR_LINE_WIDTH_MAX(&aHandleContour) = 0.200000;\n"
            "    REDIT_CONTOUR_SMOOTHING(&aHandleContour)   = 1.500000;\n"
            "    REDIT_CONTOUR_COMPOSE_SEGMENTS(&aHandleContour) = 1;\n"
            "    REDIT_CONTOUR_LAYER_FILL(&aHandleContour)  = 0;\n"
            "    REDIT_CONTOUR_TEXT_STRING(&aHandleContour) = 1;\n"
            "    REDIT_CONTOUR_TEXT_OPTION(&aHandleContour) = 3.000000;\n"
            "    REDIT_CONTOUR_ERASE(&aHandleContour)       = 0;\n"
            "    REDIT_CONTOUR_FUNCTION(&aHandleContour)    = contourCallBack;\n"
            "    aLineWidths[0] = 0.010000;\n"
            "    aLineWidths[1] = 0.020000;\n"
            "    aLineWidths[2] = 0.030000;\n"
            "    aLineWidths[3] = 0.040000;\n"
            "    aLineWidths[4] = 0.050000;\n"
            "    aLineWidths[5] = 0.060000;\n"
            "    aLineWidths[6] = 0.080000;\n"
            "    aLineWidths[7] = 0.125000;\n"
            "    REDIT_CONTOUR_LINE_WIDTHS(&aHandleContour)  = &aLineWidths[0];\n"
            "    REDIT_CONTOUR_UNITS(&aHandleContour)       = 'M';\n"
            "    RasterEdit(REDIT_CONTOUR, &aHandleContour);\n"
            "    REDIT_CONTOUR_LINE_WIDTH_MAX(&aHandleContour) = 0.000000;\n"
            "    REDIT_CONTOUR_SMOOTHING(&aHandleContour)   = 0.000000;\n"
            "    REDIT_CONTOUR_COMPOSE_SEGMENTS(&aHandleContour) = 0;\n"
            "    REDIT_CONTOUR_LAYER_FILL(&aHandleContour)  = 0;\n"
            "    REDIT_CONTOUR_TEXT_STRING(&aHandleContour) = 0;\n"
            "    REDIT_CONTOUR_TEXT_OPTION(&aHandleContour) = 0.000000;\n"
            "    REDIT_CONTOUR_ERASE(&aHandleContour)       = 1;\n"
            "    REDIT_CONTOUR_FUNCTION(&aHandleContour)    = contourCallBack;\n"
            "    REDIT_CONTOUR_LINE_WIDTHS(&aHandleContour)  = NULL;\n"
            "    REDIT_CONTOUR_UNITS(&aHandleContour)       = 39;\n"
            "    RasterEdit(REDIT_CONTOUR, &aHandleContour);\n"
            "    REDIT_CLEAN_MODE((reditClean *)&aHandleClean)  = 6;\n"
            "    RasterEdit(REDIT_AUTOCLEANIOP, &aHandleClean);\n"
            "    RasterEdit(REDIT_TEXT_EXTRACT, NULL);\n");
}

TEST_F(Trace, HeaderComesOnceAndTheFileGrows) {
  const std::string trace = path("trace.c");
  inChild(trace.c_str(), [] {
    RasterEdit(REDIT_REDRAW, nullptr);
    RasterEdit(REDIT_REDRAW, nullptr);
  });
  inChild(trace.c_str(), [] { RasterEdit(REDIT_UNDO, nullptr); });
  const std::string text = fileBytes(trace);
  // The file now holds header, two redraws, header, undo. Taking off the first header leaves the
  // second one inside this text.
  const std::string first = body(text);
  // Both statements back to back show that the second call of a process adds no header of its own.
  const std::string twice = "    RasterEdit(REDIT_REDRAW, NULL);\n    RasterEdit(REDIT_REDRAW, NULL);\n";
  EXPECT_EQ(first.substr(0, twice.size()), twice);
  // The second process appends its own header.
  EXPECT_EQ(body(first.substr(twice.size())), "    RasterEdit(REDIT_UNDO, NULL);\n");
}

TEST_F(Trace, UnsetAtTheFirstCallStaysOff) {
  const std::string trace = path("trace.c");
  inChild(nullptr, [&] {
    RasterEdit(REDIT_REDRAW, nullptr);
    // Still the same process as the untraced call before it: the variable was missing when the
    // switch was settled, so setting it now changes nothing and no file appears.
    setenv("VYRTRACE", trace.c_str(), 1);
    RasterEdit(REDIT_REDRAW, nullptr);
  });
  EXPECT_FALSE(std::filesystem::exists(trace));
}

TEST_F(Trace, MissingFolderIsTriedAgainOnEveryCall) {
  const std::string trace = path("later/trace.c");
  const std::string folder = path("later");
  inChild(trace.c_str(), [&] {
    // The folder does not exist yet, so this call goes untraced. The failure must not be
    // remembered: once the folder is there, the next call opens the file and writes the header,
    // and the redraw is not made up for.
    RasterEdit(REDIT_REDRAW, nullptr);
    std::filesystem::create_directory(folder);
    RasterEdit(REDIT_UNDO, nullptr);
  });
  EXPECT_EQ(body(fileBytes(trace)), "    RasterEdit(REDIT_UNDO, NULL);\n");
}

TEST_F(Trace, RowAccessAddsNothing) {
  const std::string trace = path("trace.c");
  inChild(trace.c_str(), [] {
    reditCreate create{40, 10, 200, 200};
    RasterEdit(REDIT_CREATE, &create);
    // 40 columns need two 32-bit words, the second only partly used. The same buffer is written to
    // row 3 and read back.
    uint32_t words[2] = {0xFFFF0000u, 0};
    reditRow row{3, words};
    RasterEdit(REDIT_PUT_ROW, &row);
    RasterEdit(REDIT_GET_ROW, &row);
  });
  const std::string text = body(fileBytes(trace));
  const std::string last = "    RasterEdit(REDIT_CREATE, &aHandleCreate);\n";
  // Only the end of the text is compared. With the creation as its last statement, neither row
  // command can have added anything.
  EXPECT_EQ(text.substr(text.size() - last.size()), last);
}

TEST_F(Trace, LongestPathIsWrittenWhole) {
  const std::string trace = path("trace.c");
  inChild(trace.c_str(), [] {
    reditSaveSelection save{};
    // Fills all but the last byte, which the empty initialiser left at zero and which ends the
    // string. Backslashes are the worst case for length, since each is written as two.
    std::memset(save.fn, '\\', sizeof save.fn - 1);
    RasterEdit(REDIT_SAVE_SELECTION, &save);
  });
  const std::string text = body(fileBytes(trace));
  // Only the first statement is compared, up to and including its line end. The 510 backslashes
  // are 2 * 255, so the name field holds 256 bytes with its terminator. If no line end were found,
  // the end position would wrap to 0 and the empty text would fail the comparison.
  EXPECT_EQ(text.substr(0, text.find('\n') + 1),
            "    strcpy(REDIT_SAVE_SELECTION_FN(&aHandleSaveSelection), \"" + std::string(510, '\\') +
                "\");\n");
}

}  // namespace
