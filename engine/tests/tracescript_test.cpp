// Reading a call trace back as a script: the records handed to each call,
// and the line and reason of every kind of bad statement.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/rasteredit.h"
#include "engine/tracescript.h"

namespace {

struct Call {
  int32_t line, code;
  void* record;
};

std::vector<Call> calls;

bool run(const std::string& text, traceScriptError* error = nullptr) {
  calls.clear();
  return traceScriptRun(text, [](int32_t line, int32_t code, void* record) {
    calls.push_back({line, code, record});
  }, error);
}

TEST(TraceScript, CallsComeWithTheirLinesWhateverTheLayout) {
  // Blanks between expression and "=" do not matter; comments and blank lines are skipped.
  const std::string text =
      "\n// This trace created Thu Dec 17 04:48:15 2026\n\n"
      "    strcpy(REDIT_LOAD_FN(&aHandleLoad), \"C:\\\\maps\\\\a \"b\".rlc\");\n"
      "    REDIT_LOAD_ANGLE(&aHandleLoad)             = 0.5000000000000000000000;\n"
      "    REDIT_LOAD_CALLBACK(&aHandleLoad)  = setLoadFunc;\n"
      "    RasterEdit(REDIT_LOAD, &aHandleLoad);\n"
      "    G_XPOINT(&aPoints[0]) = 1.000000;\n"
      "    G_YPOINT(&aPoints[0]) = 2.000000;\n"
      "    G_XPOINT(&aPoints[1]) = 30.500000;\n"
      "    G_YPOINT(&aPoints[1])=2.000000;\n"
      "    G_XPOINT(&aPoints[2]) = -1.000000;\n"
      "    G_YPOINT(&aPoints[2]) = 40.250000;\n"
      "    G_PGON_VERTCNT(&REDIT_POLYGON_POLY(&aHandlePolygon)) = 3;\n"
      "    G_PGON_VERTLST(&REDIT_POLYGON_POLY(&aHandlePolygon))  = &aPoints[0];\n"
      "    RasterEdit(REDIT_FONT, &aHandlePolygon);\n"
      "    G_XPOINT(&aHandleObject) = 3.5;\n"
      "    G_YPOINT(&aHandleObject) = 4.25;\n"
      "    RasterEdit(REDIT_OBJECT, NULL);\n"
      "    Unknown command = 53;\n"
      "    RasterEdit(REDIT_AUTODESKEW);\n"
      "    REDIT_WARP_NUMBER_OF_POINTS((reditWarp *) &aHandleWarp)  = 1;\n"
      "    G_XPOINT( REDIT_WARP_SOURCE_POINT((reditWarp *) &aHandleWarp, cVerts) )  = 1.000000;\n"
      "    G_YPOINT( REDIT_WARP_SOURCE_POINT((reditWarp *) &aHandleWarp, cVerts) )  = 2.000000;\n"
      "    G_XPOINT( REDIT_WARP_DEST_POINT((reditWarp *) &aHandleWarp, cVerts) )  = 3.000000;\n"
      "    G_YPOINT( REDIT_WARP_DEST_POINT((reditWarp *) &aHandleWarp, cVerts) )  = 4.500000;\n"
      "    REDIT_WARP_TYPE((reditWarp *) &aHandleWarp)  = 2;\n"
      "    RasterEdit(REDIT_WARP, &aHandleWarp);\r\n"
      "    REDIT_RECT_ARRAY_NCOLS(aHandleRectArray)   = -2;\n"
      "    aHandleTextLine->CharSizeMax = 4294967295;\n"
      "    RasterEdit(REDIT_RECT_ARRAY, &aHandleRectArray);";
  traceScriptError error;
  ASSERT_TRUE(run(text, &error)) << error.line << ": " << error.message;
  ASSERT_EQ(calls.size(), 7u);
  EXPECT_EQ(calls[0].line, 7);
  EXPECT_EQ(calls[0].code, REDIT_LOAD);
  EXPECT_EQ(calls[1].code, REDIT_FONT);
  EXPECT_EQ(calls[2].code, REDIT_OBJECT);
  EXPECT_EQ(calls[3].code, 53);
  EXPECT_EQ(calls[3].record, nullptr);
  EXPECT_EQ(calls[4].code, REDIT_AUTODESKEW);
  EXPECT_EQ(calls[5].code, REDIT_WARP);
  EXPECT_EQ(calls[6].line, 31);
}

TEST(TraceScript, EachCallSeesItsRecordAsTheStatementsLeftIt) {
  const std::string text =
      "    strcpy(REDIT_LOAD_FN(&aHandleLoad), \"C:\\\\maps\\\\a \"b\".rlc\");\n"
      "    REDIT_LOAD_ANGLE(&aHandleLoad) = 0.5;\n"
      "    REDIT_LOAD_CALLBACK(&aHandleLoad)  = setLoadFunc;\n"
      "    RasterEdit(REDIT_LOAD, &aHandleLoad);\n"
      "    G_XPOINT(&aPoints[0]) = 1;\n    G_YPOINT(&aPoints[0]) = 2;\n"
      "    G_XPOINT(&aPoints[1]) = 30.5;\n    G_YPOINT(&aPoints[1]) = 2;\n"
      "    G_XPOINT(&aPoints[2]) = -1;\n    G_YPOINT(&aPoints[2]) = 40.25;\n"
      "    G_PGON_VERTCNT(&REDIT_POLYGON_POLY(&aHandlePolygon)) = 3;\n"
      "    G_PGON_VERTLST(&REDIT_POLYGON_POLY(&aHandlePolygon))  = &aPoints[0];\n"
      "    RasterEdit(REDIT_POLYGON, &aHandlePolygon);\n"
      "    G_XPOINT(&aHandleObject) = 3.5;\n    G_YPOINT(&aHandleObject) = 4.25;\n"
      "    RasterEdit(REDIT_OBJECT, NULL);\n"
      "    REDIT_WARP_NUMBER_OF_POINTS((reditWarp *) &aHandleWarp)  = 1;\n"
      "    G_XPOINT( REDIT_WARP_SOURCE_POINT((reditWarp *) &aHandleWarp, cVerts) )  = 1;\n"
      "    G_YPOINT( REDIT_WARP_SOURCE_POINT((reditWarp *) &aHandleWarp, cVerts) )  = 2;\n"
      "    G_XPOINT( REDIT_WARP_DEST_POINT((reditWarp *) &aHandleWarp, cVerts) )  = 3;\n"
      "    G_YPOINT( REDIT_WARP_DEST_POINT((reditWarp *) &aHandleWarp, cVerts) )  = 4.5;\n"
      "    REDIT_WARP_TYPE((reditWarp *) &aHandleWarp)  = 2;\n"
      "    RasterEdit(REDIT_WARP, &aHandleWarp);\n"
      "    REDIT_SNAP_TYPE(&aHandleSnap) = 4294967295;\n"
      "    RasterEdit(REDIT_SNAP, &aHandleSnap);\n";
  int seen = 0;
  traceScriptError error;
  ASSERT_TRUE(traceScriptRun(text, [&](int32_t, int32_t code, void* record) {
    ++seen;
    switch (code) {
      case REDIT_LOAD: {
        auto* r = static_cast<reditLoad*>(record);
        EXPECT_STREQ(REDIT_LOAD_FN(r), "C:\\maps\\a \"b\".rlc");
        EXPECT_EQ(REDIT_LOAD_ANGLE(r), 0.5);
        EXPECT_EQ(REDIT_LOAD_CALLBACK(r), nullptr);
        break;
      }
      case REDIT_POLYGON: {
        auto* p = static_cast<reditPolygon*>(record);
        ASSERT_EQ(G_PGON_VERTCNT(p), 3);
        EXPECT_EQ(G_XPOINT(&G_PGON_VERTLST(p)[1]), 30.5);
        EXPECT_EQ(G_YPOINT(&G_PGON_VERTLST(p)[2]), 40.25);
        break;
      }
      case REDIT_OBJECT:
        EXPECT_EQ(G_XPOINT(static_cast<G_POINT*>(record)), 3.5);
        EXPECT_EQ(G_YPOINT(static_cast<G_POINT*>(record)), 4.25);
        break;
      case REDIT_WARP: {
        auto* w = static_cast<reditWarp*>(record);
        EXPECT_EQ(REDIT_WARP_TYPE(w), 2);
        ASSERT_EQ(REDIT_WARP_NUMBER_OF_POINTS(w), 1);
        EXPECT_EQ(G_YPOINT(REDIT_WARP_SOURCE_POINT(w, 0)), 2);
        EXPECT_EQ(G_XPOINT(REDIT_WARP_DEST_POINT(w, 0)), 3);
        break;
      }
      case REDIT_SNAP:
        EXPECT_EQ(REDIT_SNAP_TYPE(static_cast<reditSnap*>(record)), 4294967295u);
        break;
      default:
        ADD_FAILURE() << code;
    }
  }, &error)) << error.line << ": " << error.message;
  EXPECT_EQ(seen, 5);
}

// The conversion records as the trace writes them, with the fields the
// replay needs beyond the trace's own; the callbacks come back null.
TEST(TraceScript, ConversionRecordsComeBackWhole) {
  const std::string text =
      "    REDIT_CONVERT_ORTHO_TOLERANCE(&aHandleConvert) = 2.500000;\n"
      "    REDIT_CONVERT_PROMOTE_ALIGNMENTS(&aHandleConvert) = 1;\n"
      "    REDIT_CONVERT_ERASE(&aHandleConvert) = 1;\n"
      "    REDIT_CONVERT_FUNCTION(&aHandleConvert) = convertCallBack;\n"
      "    G_XPOINT(&aPoints[0]) = 5.000000;\n    G_YPOINT(&aPoints[0]) = 6.000000;\n"
      "    G_XPOINT(&aPoints[1]) = 0.785398;\n    G_YPOINT(&aPoints[1]) = 0.000000;\n"
      "    G_PGON_VERTCNT(&REDIT_CONVERT_RECTIFY_INFO(&aHandleConvert)) = 2;\n"
      "    G_PGON_VERTLST(&REDIT_CONVERT_RECTIFY_INFO(&aHandleConvert))  = &aPoints[0];\n"
      "    REDIT_CONVERT_ARROWHEADS(&aHandleConvert) = 1;\n"
      "    REDIT_CONVERT_USE_REFERENCES(&aHandleConvert) = 1;\n"
      "    REDIT_CONVERT_GAP_JUMP(&aHandleConvert) = 12;\n"
      "    RasterEdit(REDIT_CONVERT, &aHandleConvert);\n"
      "    REDIT_CONTOUR_SMOOTHING(&aHandleContour) = 1.500000;\n"
      "    REDIT_CONTOUR_FUNCTION(&aHandleContour) = contourCallBack;\n"
      "    aLineWidths[0] = 0.010000;\n    aLineWidths[7] = 0.125000;\n"
      "    REDIT_CONTOUR_LINE_WIDTHS(&aHandleContour)  = &aLineWidths[0];\n"
      "    REDIT_CONTOUR_UNITS(&aHandleContour) = 'M';\n"
      "    RasterEdit(REDIT_CONTOUR, &aHandleContour);\n"
      "    REDIT_CONTOUR_LINE_WIDTHS(&aHandleContour)  = NULL;\n"
      "    REDIT_CONTOUR_UNITS(&aHandleContour) = 7;\n"
      "    RasterEdit(REDIT_CONTOUR, &aHandleContour);\n";
  traceScriptError error;
  int seen = 0;
  ASSERT_TRUE(traceScriptRun(text, [&](int32_t, int32_t code, void* record) {
    ++seen;
    if (code == REDIT_CONVERT) {
      auto* r = static_cast<reditConvert*>(record);
      EXPECT_EQ(REDIT_CONVERT_ORTHO_TOLERANCE(r), 2.5);
      EXPECT_EQ(REDIT_CONVERT_ERASE(r), 1);
      EXPECT_EQ(REDIT_CONVERT_FUNCTION(r), nullptr);
      EXPECT_EQ(REDIT_CONVERT_ARROWHEADS(r), 1);
      EXPECT_EQ(REDIT_CONVERT_LINESTYLE(r), 0);
      EXPECT_EQ(REDIT_CONVERT_USE_REFERENCES(r), 1);
      EXPECT_EQ(REDIT_CONVERT_GAP_JUMP(r), 12);
      ASSERT_EQ(G_PGON_VERTCNT(REDIT_CONVERT_RECTIFY_INFO(r)), 2);
      EXPECT_EQ(G_XPOINT(&G_PGON_VERTLST(REDIT_CONVERT_RECTIFY_INFO(r))[1]), 0.785398);
    } else if (seen == 2) {
      auto* r = static_cast<reditContour*>(record);
      EXPECT_EQ(REDIT_CONTOUR_SMOOTHING(r), 1.5);
      EXPECT_EQ(REDIT_CONTOUR_FUNCTION(r), nullptr);
      ASSERT_NE(REDIT_CONTOUR_LINE_WIDTHS(r), nullptr);
      EXPECT_EQ(REDIT_CONTOUR_LINE_WIDTHS(r)[0], 0.01);
      EXPECT_EQ(REDIT_CONTOUR_LINE_WIDTHS(r)[1], 0.0);
      EXPECT_EQ(REDIT_CONTOUR_LINE_WIDTHS(r)[7], 0.125);
      EXPECT_EQ(REDIT_CONTOUR_UNITS(r), 'M');
    } else {
      auto* r = static_cast<reditContour*>(record);
      EXPECT_EQ(REDIT_CONTOUR_LINE_WIDTHS(r), nullptr);
      EXPECT_EQ(REDIT_CONTOUR_UNITS(r), 7);
    }
  }, &error)) << error.line << ": " << error.message;
  EXPECT_EQ(seen, 3);
}

struct BadCase {
  const char* script;
  int32_t line;
  const char* message;
};

const BadCase kBad[] = {
    {"    G_LINE_X1(&REDIT_LINE_SOURCE(&aHandleLine)) = 1.5x;\n", 1, "bad number \"1.5x\""},
    {"\n    G_LINE_X1(&REDIT_LINE_SOURCE(&aHandleLine)) = nan;\n", 2, "number out of range \"nan\""},
    {"    G_LINE_X1(&REDIT_LINE_SOURCE(&aHandleLine)) = 1e999;\n", 1, "number out of range"},
    {"    G_LINE_X1(&REDIT_LINE_SOURCE(&aHandleLine)) = ;\n", 1, "missing number"},
    {"    REDIT_LINE_WIDTH(&aHandleLine) = 3000000000;\n", 1, "whole number out of range"},
    {"    REDIT_LINE_WIDTH(&aHandleLine) = 2.5;\n", 1, "bad whole number \"2.5\""},
    {"    REDIT_SNAP_TYPE(&aHandleSnap) = -1;\n", 1, "whole number out of range"},
    {"    G_PLINE_CLOSED(&REDIT_PLINE_SOURCE(&aHandlePLine)) = 40000;\n", 1, "out of range"},
    {"    REDIT_LOAD_CALLBACK(&aHandleLoad)  = myLoader;\n", 1, "expected setLoadFunc, 0 or NULL"},
    {"    RasterEdit(REDIT_ERASE, NULL);\n    RasterEdit(REDIT_FOO, NULL);\n", 2,
     "unknown command \"REDIT_FOO\""},
    {"    RasterEdit(REDIT_LINE, &aHandleArc);\n", 1, "REDIT_LINE takes &aHandleLine"},
    {"    RasterEdit(REDIT_ERASE, &aHandleLine);\n", 1, "REDIT_ERASE takes NULL"},
    {"    RasterEdit(REDIT_AUTODESKEW, NULL);\n", 1, "REDIT_AUTODESKEW takes no record"},
    {"    Unknown command = 2;\n", 1, "2 is REDIT_LOAD, not an unknown command"},
    {"    G_EXTENTS_XMIN(&REDIT_WINDOW_EXTENTS(&aHandleWindow)) = 10\n", 1, "not a statement"},
    {"    G_EXTENTS_XMIN(&REDIT_WINDOW_EXTE", 1, "not a statement"},
    {"    RasterEdit(REDIT_WINDOW, &aHandleWin", 1, "bad RasterEdit statement"},
    {"    REDIT_FROB(&aHandleLine) = 1;\n", 1, "not a statement"},
    {"\x01\x02\xff\n", 1, "not a statement"},
    {"    G_XPOINT(&aPoints[0]) = 1;\n    G_XPOINT(&aPoints[1]) = 1;\n"
     "    G_PGON_VERTCNT(&REDIT_POLYGON_POLY(&aHandlePolygon)) = 3;\n"
     "    G_PGON_VERTLST(&REDIT_POLYGON_POLY(&aHandlePolygon))  = &aPoints[0];\n"
     "    RasterEdit(REDIT_POLYGON, &aHandlePolygon);\n",
     5, "REDIT_POLYGON: 3 vertices but only 2 points given"},
    {"    G_PGON_VERTCNT(&REDIT_PINSIDE_POLY(&aHandlePInside)) = 2147483647;\n"
     "    G_PGON_VERTLST(&REDIT_PINSIDE_POLY(&aHandlePInside))  = &aPoints[0];\n"
     "    RasterEdit(REDIT_PINSIDE, &aHandlePInside);\n",
     3, "2147483647 vertices but only 0 points given"},
    {"    G_XPOINT(&aPoints[0]) = 1;\n"
     "    G_PLINE_VERTCNT(&REDIT_PLINE_SOURCE(&aHandlePLine)) = 1;\n"
     "    RasterEdit(REDIT_PLINE, &aHandlePLine);\n",
     3, "vertex list was not set to &aPoints[0]"},
    {"    G_PGON_VERTCNT(&REDIT_POLYGON_POLY(&aHandlePolygon)) = -1;\n", 1, "out of range"},
    {"    G_PGON_VERTLST(&REDIT_POLYGON_POLY(&aHandlePolygon))  = &aPoints[1];\n", 1,
     "a vertex list must be &aPoints[0]"},
    {"    G_XPOINT(&aPoints[99999999]) = 1;\n", 1, "point 99999999 given before point 0"},
    {"    G_XPOINT(&aPoints[-1]) = 1;\n", 1, "whole number out of range"},
    {"    G_XPOINT(&aPoints[]) = 1;\n", 1, "bad point statement"},
    {"    RasterEdit(REDIT_OBJECT, NULL);\n", 1, "REDIT_OBJECT needs its record"},
    {"    RasterEdit(REDIT_BEGIN_RASTERIZE, NULL);\n", 1, "REDIT_BEGIN_RASTERIZE needs its record"},
    {"    REDIT_WARP_NUMBER_OF_POINTS((reditWarp *) &aHandleWarp)  = 2000000000;\n"
     "    G_XPOINT( REDIT_WARP_SOURCE_POINT((reditWarp *) &aHandleWarp, cVerts) )  = 1;\n"
     "    RasterEdit(REDIT_WARP, &aHandleWarp);\n",
     3, "REDIT_WARP: 2000000000 point pairs but only 0 given"},
    {"    G_YPOINT( REDIT_WARP_DEST_POINT((reditWarp *) &aHandleWarp, cVerts) )  = 1;\n", 1,
     "a warp point's y comes before its x"},
    {"    strcpy(REDIT_SAVE_FN(&aHandleSave), \"a\\b\");\n", 1,
     "a backslash in a file name must be written twice"},
    {"    strcpy(REDIT_SAVE_FN(&aHandleSave), \"a\\\\\\\");\n", 1,
     "a backslash in a file name must be written twice"},
    {"    strcpy(REDIT_SAVE_FN(&aHandleSave), \"abc);\n", 1, "not a statement"},
    {"    strcpy(REDIT_SAVE_ANGLE(&aHandleSave), \"abc\");\n", 1, "not a statement"},
    {"    aHandleICRClose.fileID  = 3;\n", 1,
     "REDIT_TEXT_ICR_CLOSE cannot be replayed: its results go to the CAD host"},
    {"    orientations[0] = 90;\n", 1, "REDIT_TEXT_ICR_INIT cannot be replayed"},
    {" \tREDIT_EDGE_MODE(aHandleEdge) = 1\n", 1, "REDIT_EDGE cannot be replayed"},
    {"    RasterEdit(REDIT_EDGE, &aHandleEdge);\n", 1, "REDIT_EDGE cannot be replayed"},
    {"    aLineWidths[8] = 1;\n", 1, "whole number out of range"},
    {"    aLineWidths[] = 1;\n", 1, "bad width statement"},
    {"    aLineWidths[0] = wide;\n", 1, "bad number"},
    {"    REDIT_CONTOUR_LINE_WIDTHS(&aHandleContour)  = &aLineWidths[1];\n", 1,
     "a width list must be &aLineWidths[0] or NULL"},
    {"    REDIT_CONTOUR_UNITS(&aHandleContour) = 'PP';\n", 1, "bad whole number"},
    {"    REDIT_CONTOUR_UNITS(&aHandleContour) = 256;\n", 1, "whole number out of range"},
    {"    RasterEdit(REDIT_GET_ROW, &aHandleRow);\n", 1, "REDIT_GET_ROW cannot be replayed"},
};

TEST(TraceScript, BadStatementsNameTheirLineAndStopTheScript) {
  for (const BadCase& c : kBad) {
    SCOPED_TRACE(c.script);
    traceScriptError error;
    // A truncated last line stays the last line.
    std::string text = c.script;
    if (text.back() == '\n') text += "    RasterEdit(REDIT_ERASE, NULL);\n";
    EXPECT_FALSE(run(text, &error));
    EXPECT_EQ(error.line, c.line);
    EXPECT_NE(error.message.find(c.message), std::string::npos) << error.message;
    // Nothing after the bad statement is called.
    for (const Call& call : calls) EXPECT_LT(call.line, c.line);
  }
}

TEST(TraceScript, LongestFileNameFitsAndOneMoreIsRefused) {
  const std::string fits = "    strcpy(REDIT_CUT_FN(&aHandleCut), \"" + std::string(255, 'n') +
                           "\");\n    RasterEdit(REDIT_CUT, &aHandleCut);\n";
  traceScriptError error;
  bool checked = false;
  EXPECT_TRUE(traceScriptRun(fits, [&](int32_t, int32_t, void* record) {
    checked = std::string(REDIT_CUT_FN(static_cast<reditCut*>(record))) == std::string(255, 'n');
  }, &error));
  EXPECT_TRUE(checked);
  const std::string over = "    strcpy(REDIT_CUT_FN(&aHandleCut), \"" + std::string(128, 'n') +
                           std::string(128, '\\') + std::string(128, '\\') + "\");\n";
  EXPECT_FALSE(run(over, &error));
  EXPECT_EQ(error.message, "file name longer than 255 characters");
}

}  // namespace
