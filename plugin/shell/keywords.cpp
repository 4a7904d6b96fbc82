// Keyword tables and their lookups. The catalogue tables are given once, as
// (catalogue text, value) rows: their values are set when the module loads,
// their names when the main catalogue has been read.
#include "plugin/shell/keywords.h"

#include <cctype>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "plugin/shell/catalog.h"

namespace {

// Translates between words and numeric values in both directions, over tables of name and value
// rows that end at the first null name. For the catalogue tables, rows of text numbers and values
// are the source: setTableValues copies the values in at load, and FillKeywordTables later adds
// the names through PromptText. Until that second step a search in such a table stops at its first
// unnamed row, so lookups have to wait for it. The tables of file extensions, paper sizes and
// rotations are complete from the start.
struct CatalogueRow {
  int text; // main-catalogue number; 0 keeps the row's literal name
  int value;
};

// Two texts may share a value. KeywordValue accepts either, while KeywordName gives the earlier
// row, here text 135 for 1 and 137 for 0, so the order of rows decides which name comes back.
constexpr CatalogueRow YesNoRows[] = {{135, 1}, {136, 1}, {137, 0}, {138, 0}};
// The values cover 0 to 7 with two texts each, in no numeric order. Searches walk the rows one by
// one, so sorting is not needed.
constexpr CatalogueRow ColourRows[] = {{243, 0}, {244, 0}, {245, 5}, {246, 5}, {247, 3}, {248, 3},
                                       {249, 4}, {250, 4}, {241, 1}, {242, 1}, {251, 6}, {252, 6},
                                       {253, 2}, {254, 2}, {255, 7}, {256, 7}};
constexpr CatalogueRow OutputOptionRows[] = {{233, 0}, {234, 0}, {235, 1}, {236, 1}};
constexpr CatalogueRow OutputLayoutRows[] = {{237, 1}, {238, 1}, {239, 2}, {240, 2}};
constexpr CatalogueRow SpeckleRows[] = {{152, 0}, {153, 0}, {150, 1}, {151, 1}};
constexpr CatalogueRow ReflectRows[] = {{155, 1}, {156, 1}, {157, 2}, {158, 2}};
// The second five rows repeat the values of the first five. A word from either half is found, but
// KeywordName answers from the first: 512 gives text 558, not 562.
constexpr CatalogueRow SnapRows[] = {{556, 0}, {557, 1},   {558, 512}, {559, 32}, {505, 2048},
                                     {560, 0}, {561, 1},   {562, 512}, {563, 32}, {506, 2048}};
// A value has meaning only within its table: text 560 is 1 here but 0 in SnapRows and
// ConvertWidthRows. Turn a value back into a name with the same table that produced it.
constexpr CatalogueRow RectifyModeRows[] = {{554, 0}, {560, 1}, {555, 2}};
constexpr CatalogueRow ArrayRows[] = {{586, 0}, {587, 1}};
constexpr CatalogueRow CutRows[] = {{147, 1}, {148, 1}, {145, 0}, {146, 0}};
constexpr CatalogueRow CutPasteRows[] = {{637, 0}, {638, 0}, {635, 1}, {636, 1}};
constexpr CatalogueRow PasteRows[] = {{181, 0}, {182, 1}, {183, 2}};
// The width tables agree on the texts they share: 397 is 0, 398 is 1 and 731 is 4 wherever they
// appear in them. Keep that when adding a row. The values are not consecutive, so they cannot
// serve as row indexes.
constexpr CatalogueRow LineWidthRows[] = {{397, 0}, {731, 4}};
constexpr CatalogueRow RasterizeWidthRows[] = {{397, 0}, {398, 1}, {731, 4}};
constexpr CatalogueRow SmoothingWidthRows[] = {{397, 0}, {398, 1}, {399, 2}, {731, 4}};
constexpr CatalogueRow ConvertWidthRows[] = {{560, 0}, {398, 1}};
constexpr CatalogueRow ConvertMethodRows[] = {{647, 0}, {648, 1}};
constexpr CatalogueRow CurveOutputRows[] = {{726, 0}, {744, 1}};
// With a single row, a lookup answers either 4 or the end row's -1.
constexpr CatalogueRow GapPickRows[] = {{731, 4}};
constexpr CatalogueRow AnglePickRows[] = {{731, 4}};
// Values run from 0 to 32 without gaps, one text each, so a name and its value determine each
// other. The text numbers do jump, so they cannot be computed from the value.
constexpr CatalogueRow EntityTypeRows[] = {
    {184, 0}, {185, 1}, {186, 2}, {187, 3}, {188, 4}, {189, 5}, {190, 6}, {191, 7}, {192, 8},
    {193, 9}, {194, 10}, {195, 11}, {196, 12}, {197, 13}, {198, 14}, {623, 15}, {624, 16},
    {688, 17}, {689, 18}, {693, 19}, {694, 20}, {744, 21}, {759, 22}, {804, 23}, {847, 24},
    {848, 25}, {1071, 26}, {1072, 27}, {1132, 28}, {1133, 29}, {1142, 30}, {1143, 31}, {1144, 32},
};
// Selection keywords: values are the selection method codes.
constexpr CatalogueRow SelectRows[] = {
    {199, 0}, {200, 1}, {201, 2}, {202, 3}, {203, 4}, {204, 5}, {205, 6}, {206, 7}, {207, 8},
    {208, 9}, {495, 10}, {510, 11}, {511, 14}, {512, 12}, {513, 13}, {514, 15}, {515, 16}, {531, 1},
    {532, 13}, {533, 16}, {504, 17}, {564, 18}, {610, 22}, {611, 23}, {615, 24}, {1051, 25},
    {1063, 26}, {1149, 27}, {1185, 28}, {1186, 29}, {1187, 30},
};
// Configuration keys: value = key code; key 59 keeps its literal name.
constexpr CatalogueRow ConfigKeyRows[] = {
    {209, 0}, {210, 1}, {211, 2}, {212, 3}, {213, 4}, {214, 5}, {215, 6}, {216, 7}, {217, 8},
    {218, 9}, {219, 10}, {221, 11}, {222, 12}, {225, 13}, {220, 14}, {227, 15}, {228, 16},
    {223, 17}, {224, 18}, {226, 19}, {443, 20}, {444, 21}, {445, 22}, {491, 23}, {483, 24},
    {484, 25}, {485, 26}, {486, 27}, {487, 28}, {488, 29}, {489, 30}, {497, 31}, {639, 32},
    {640, 33}, {641, 34}, {642, 35}, {643, 36}, {644, 37}, {645, 38}, {646, 39}, {695, 40},
    {692, 41}, {666, 42}, {680, 43}, {685, 44}, {608, 45}, {750, 46}, {798, 47}, {797, 48},
    {796, 49}, {795, 50}, {794, 51}, {802, 53}, {855, 54}, {856, 55}, {857, 56}, {860, 57},
    {865, 58}, {0, 59}, {907, 61}, {908, 62}, {914, 63}, {917, 64}, {918, 65}, {919, 66}, {920, 67},
    {921, 68}, {922, 69}, {926, 70}, {927, 71}, {928, 72}, {1000, 73}, {1001, 74}, {1002, 75},
    {969, 76}, {1021, 77}, {1025, 78}, {1052, 79}, {1161, 80}, {1162, 81}, {1176, 82}, {1218, 83},
};

// A name lookup that finds nothing in the select table answers 19.
constexpr int SelectNotFound = 19;

} // namespace

// Catalogue tables: one row per catalogue row, then the end row(s).
KeywordEntry YesNoKeywordTable[std::size(YesNoRows) + 1];
KeywordEntry ColourKeywordTable[std::size(ColourRows) + 1];
KeywordEntry OutputOptionKeywordTable[std::size(OutputOptionRows) + 1];
KeywordEntry OutputLayoutKeywordTable[std::size(OutputLayoutRows) + 1];
KeywordEntry SpeckleKeywordTable[std::size(SpeckleRows) + 1];
KeywordEntry ReflectKeywordTable[std::size(ReflectRows) + 1];
KeywordEntry SnapKeywordTable[std::size(SnapRows) + 1];
KeywordEntry RectifyModeKeywordTable[std::size(RectifyModeRows) + 1];
KeywordEntry ArrayKeywordTable[std::size(ArrayRows) + 1];
KeywordEntry CutKeywordTable[std::size(CutRows) + 1];
KeywordEntry CutPasteKeywordTable[std::size(CutPasteRows) + 1];
KeywordEntry PasteKeywordTable[std::size(PasteRows) + 1];
KeywordEntry LineWidthKeywordTable[std::size(LineWidthRows) + 1];
KeywordEntry RasterizeWidthKeywordTable[std::size(RasterizeWidthRows) + 1];
KeywordEntry SmoothingWidthKeywordTable[std::size(SmoothingWidthRows) + 1];
KeywordEntry ConvertWidthKeywordTable[std::size(ConvertWidthRows) + 1];
KeywordEntry ConvertMethodKeywordTable[std::size(ConvertMethodRows) + 1];
KeywordEntry CurveOutputKeywordTable[std::size(CurveOutputRows) + 1];
KeywordEntry GapPickKeywordTable[std::size(GapPickRows) + 1];
KeywordEntry AnglePickKeywordTable[std::size(AnglePickRows) + 1];
KeywordEntry EntityTypeKeywordTable[std::size(EntityTypeRows) + 1];
// Has room for two end rows. A name lookup stops at the first of them, which holds SelectNotFound.
KeywordEntry SelectKeywordTable[std::size(SelectRows) + 2];
// The key codes skip 52 and 60, so a row's index equals its code only up to 51; code 53 sits at
// index 52. Search by value instead of indexing with a code.
KeywordEntry ConfigKeyTable[std::size(ConfigKeyRows) + 1];

namespace {

// The count covers the catalogue rows alone, so table[count] is the first end row.
struct CatalogueTable {
  KeywordEntry *table;
  const CatalogueRow *rows;
  std::size_t count;
};

// Taking both arrays by reference lets the compiler deduce their sizes, so the count cannot drift
// from the rows. A table declared without its end row fails to compile instead of being overrun
// when the values are set.
template <std::size_t N, std::size_t M>
constexpr CatalogueTable tableOf(KeywordEntry (&table)[N], const CatalogueRow (&rows)[M]) {
  static_assert(N > M, "a table needs room for its end row");
  return {table, rows, M};
}

// Both setTableValues and FillKeywordTables work from this list. A new catalogue table needs an
// entry here besides its rows, or it gets neither values, end row nor names.
const CatalogueTable CatalogueTables[] = {
    tableOf(YesNoKeywordTable, YesNoRows),
    tableOf(ColourKeywordTable, ColourRows),
    tableOf(OutputOptionKeywordTable, OutputOptionRows),
    tableOf(OutputLayoutKeywordTable, OutputLayoutRows),
    tableOf(SpeckleKeywordTable, SpeckleRows),
    tableOf(ReflectKeywordTable, ReflectRows),
    tableOf(SnapKeywordTable, SnapRows),
    tableOf(RectifyModeKeywordTable, RectifyModeRows),
    tableOf(ArrayKeywordTable, ArrayRows),
    tableOf(CutKeywordTable, CutRows),
    tableOf(CutPasteKeywordTable, CutPasteRows),
    tableOf(PasteKeywordTable, PasteRows),
    tableOf(LineWidthKeywordTable, LineWidthRows),
    tableOf(RasterizeWidthKeywordTable, RasterizeWidthRows),
    tableOf(SmoothingWidthKeywordTable, SmoothingWidthRows),
    tableOf(ConvertWidthKeywordTable, ConvertWidthRows),
    tableOf(ConvertMethodKeywordTable, ConvertMethodRows),
    tableOf(CurveOutputKeywordTable, CurveOutputRows),
    tableOf(GapPickKeywordTable, GapPickRows),
    tableOf(AnglePickKeywordTable, AnglePickRows),
    tableOf(EntityTypeKeywordTable, EntityTypeRows),
    tableOf(SelectKeywordTable, SelectRows),
    tableOf(ConfigKeyTable, ConfigKeyRows),
};

// Values exist from load; names stay null until the catalogue is read.
bool setTableValues() {
  for (const CatalogueTable &t : CatalogueTables) {
    for (std::size_t i = 0; i < t.count; ++i) t.table[i] = {nullptr, t.rows[i].value};
    // The value of the end row is what a failed name lookup answers.
    t.table[t.count] = {nullptr, -1};
  }
  // Replaces the -1 end row the loop has just written, so this must come after it. No select row
  // uses the value 19, which keeps an unknown word distinct from the real methods.
  SelectKeywordTable[std::size(SelectRows)] = {nullptr, SelectNotFound};
  SelectKeywordTable[std::size(SelectRows) + 1] = {nullptr, -1};
  // FillKeywordTables passes over rows with text 0, so their literal name has to be set here.
  for (std::size_t i = 0; i < std::size(ConfigKeyRows); ++i)
    if (ConfigKeyRows[i].text == 0) ConfigKeyTable[i].name = "Obsolete";
  return true;
}

// Initialising this constant is what runs setTableValues at load. It stands below CatalogueTables
// because objects in one source file are initialised in order of definition. Static initialisers
// in other source files cannot rely on the values being there yet.
const bool TableValuesSet = setTableValues();

} // namespace

// Format of a raster file by its extension (raster format numbers).
const KeywordEntry FormatExtensionTable[] = {
    {"rnl", 3}, {"g3", 4}, {"g4", 5}, {"cg4", 6}, {"calsg4", 6}, {"cal", 6}, {"rlc", 7}, {"rtl", 8},
    {"ps", 9}, {"tif", 10}, {"tiff", 10}, {"jdl", 11}, {"crf", 12}, {"ccrf", 12}, {"pcl", 14},
    {"opt", 15}, {"opti", 15}, {"vbf", 16}, {"aims", 17}, {"hpaims", 17}, {"nvj", 19}, {"pcx", 20},
    {"rle", 21}, {"nkk", 21}, {"tiu", 22}, {"tiffu", 22}, {"tiff3", 23}, {"ti3", 23}, {"tiff6", 27},
    {"ti6", 27}, {"jd4", 28}, {"c4", 32}, {"b4", 33}, {"RNL", 3}, {"G3", 4}, {"G4", 5}, {"CG4", 6},
    {"CALSG4", 6}, {"CAL", 6}, {"RLC", 7}, {"RTL", 8}, {"PS", 9}, {"TIF", 10}, {"TIFF", 10},
    {"JDL", 11}, {"CRF", 12}, {"CCRF", 12}, {"PCL", 14}, {"OPT", 15}, {"OPTI", 15}, {"VBF", 16},
    {"AIMS", 17}, {"HPAIMS", 17}, {"NVJ", 19}, {"PCX", 20}, {"RLE", 21}, {"NKK", 21}, {"TIU", 22},
    {"TIFFU", 22}, {"TIFF3", 23}, {"TI3", 23}, {"TIFF6", 27}, {"TI6", 27}, {"JD4", 28}, {"C4", 32},
    {"B4", 33}, {nullptr, -1},
};

// Extensions under which a drawing's raster is looked for and created; 50 to 52
// are no raster format numbers (bmp, png, and "opt" here).
const KeywordEntry AttachExtensionTable[] = {
    {"rnl", 3}, {"g3", 4}, {"g4", 5}, {"cg4", 6}, {"cal", 6}, {"rlc", 7}, {"rtl", 8}, {"ps", 9},
    {"tif", 10}, {"jdl", 11}, {"crf", 12}, {"pcl", 14}, {"ops", 15}, {"vbf", 16}, {"aim", 17},
    {"nvj", 19}, {"pcx", 20}, {"rle", 21}, {"nkk", 21}, {"tiu", 22}, {"ti3", 23}, {"ti6", 27},
    {"jd4", 28}, {"c4", 32}, {"b4", 33}, {"bmp", 50}, {"png", 51}, {"opt", 52}, {"RNL", 3},
    {"G3", 4}, {"G4", 5}, {"CG4", 6}, {"CAL", 6}, {"RLC", 7}, {"RTL", 8}, {"PS", 9}, {"TIF", 10},
    {"JDL", 11}, {"CRF", 12}, {"PCL", 14}, {"OPS", 15}, {"VBF", 16}, {"AIM", 17}, {"NVJ", 19},
    {"PCX", 20}, {"RLE", 21}, {"NKK", 21}, {"TIU", 22}, {"TI3", 23}, {"TI6", 27}, {"JD4", 28},
    {"C4", 32}, {"B4", 33}, {"BMP", 50}, {"PNG", 51}, {"OPT", 52}, {nullptr, -1},
};

// Plot formats of the configuration.
const KeywordEntry PlotFormatTable[] = {
    {"rnl", 3}, {"g4", 5}, {"cg4", 6}, {"cal", 6}, {"calsg4", 6}, {"rlc", 7}, {"ps", 9},
    {"postscript", 9}, {"tif", 10}, {"tiff", 10}, {"crf", 12}, {"ccrf", 12}, {"rtl", 8},
    {"hpg", 29}, {"hpgl", 29}, {"nvj", 19}, {"jdl", 11}, {"vbf", 16}, {"opt", 15}, {"opti", 15},
    {"aim", 17}, {"aims", 17}, {"oce", 18}, {"pcl", 14}, {"pcx", 20}, {"rle", 21}, {"nkk", 21},
    {"tiffu", 22}, {"tiu", 22}, {"tiff3", 23}, {"ti3", 23}, {"tiff6", 27}, {"ti6", 27},
    {"tiled", 27}, {"jd4", 28}, {"c4", 32}, {"b4", 33}, {"RNL", 3}, {"G4", 5}, {"CG4", 6},
    {"CAL", 6}, {"CALSG4", 6}, {"RLC", 7}, {"PS", 9}, {"POSTSCRIPT", 9}, {"TIF", 10}, {"TIFF", 10},
    {"CRF", 12}, {"CCRF", 12}, {"RTL", 8}, {"HPG", 29}, {"HPGL", 29}, {"NVJ", 19}, {"JDL", 11},
    {"VBF", 16}, {"OPT", 15}, {"OPTI", 15}, {"AIM", 17}, {"AIMS", 17}, {"OCE", 18}, {"PCL", 14},
    {"PCX", 20}, {"RLE", 21}, {"NKK", 21}, {"TIFFU", 22}, {"TIU", 22}, {"TIFF3", 23}, {"TI3", 23},
    {"TIFF6", 27}, {"TI6", 27}, {"TILED", 27}, {"JD4", 28}, {"C4", 32}, {"B4", 33}, {nullptr, -1},
};

// Both cases are listed because KeywordValue compares exactly. The upper-case rows come first, so
// KeywordName gives "A4" for 5, not "a4".
const KeywordEntry PaperSizeTable[] = {
    {"A", 0},  {"B", 1},  {"C", 2},  {"D", 3},  {"E", 4},  {"A4", 5}, {"A3", 6},
    {"A2", 7}, {"A1", 8}, {"A0", 9}, {"a", 0},  {"b", 1},  {"c", 2},  {"d", 3},
    {"e", 4},  {"a4", 5}, {"a3", 6}, {"a2", 7}, {"a1", 8}, {"a0", 9}, {nullptr, -1}};

// Looked up by name only: a name not found answers 0.
const KeywordEntry RotationKeywordTable[] = {{"0", 0}, {"90", 1}, {"180", 2}, {"270", 3}, {nullptr, 0}};

// Has no row for "0" and ends in -1, so "0" and "45" both answer -1. In RotationKeywordTable both
// answer 0, which there cannot be told from a real match.
const KeywordEntry TurnKeywordTable[] = {{"90", 1}, {"180", 2}, {"270", 3}, {nullptr, -1}};

int KeywordValue(const KeywordEntry *table, const char *text) {
  // The table must not be null and must end in a nameless row, the only thing that stops an
  // unsuccessful search. Case counts: in FormatExtensionTable "tiff" and "TIFF" give 10, but
  // "Tiff" gives -1.
  const KeywordEntry *row = table;
  while (row->name != nullptr && (text == nullptr || std::strcmp(row->name, text) != 0)) ++row;
  // Serves both outcomes: the row is either the match or the end row with the table's no-match
  // value. A null text matches nothing and so walks to the end row.
  return row->value;
}

int KeywordValueUpper(const KeywordEntry *table, const char *text) {
  // The extra byte holds the terminating zero of a word of exactly KeywordUpperMax characters.
  char upper[KeywordUpperMax + 1];
  std::size_t n = text != nullptr ? std::strlen(text) : 0;
  if (text == nullptr || n > static_cast<std::size_t>(KeywordUpperMax)) {
    // No keyword is that long: answer what a word not in the table answers.
    return KeywordValue(table, nullptr);
  }
  // Only the given word is raised, not the names in the table, so a name with lower-case letters
  // is not found this way. For example "a4" becomes "A4" and PaperSizeTable answers 5. The cast to
  // unsigned char is needed because toupper is undefined for negative values other than EOF.
  for (std::size_t i = 0; i < n; ++i)
    upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
  upper[n] = '\0';
  return KeywordValue(table, upper);
}

// The first row with the value wins: in FormatExtensionTable 6 gives "cg4", although "calsg4" and
// "cal" share that value.
const char *KeywordName(const KeywordEntry *table, int value) {
  // The first nameless row ends the search (the rotation table has no -1 row).
  for (const KeywordEntry *row = table; row->name != nullptr; ++row)
    if (row->value == value) return row->name;
  // Null means no named row holds the value, which is also the answer for a catalogue table whose
  // names are not filled in yet. Callers must check before printing the name.
  return nullptr;
}

// Needs the main catalogue to have been read. The tables keep the pointers PromptText returns, not
// copies of the texts, so this has to run again if those texts are ever replaced.
void FillKeywordTables() {
  (void)TableValuesSet;
  // Values and end rows are left as setTableValues made them; only names change, so a repeated
  // call does no damage.
  for (const CatalogueTable &t : CatalogueTables)
    for (std::size_t i = 0; i < t.count; ++i)
      if (t.rows[i].text != 0) t.table[i].name = PromptText(t.rows[i].text);
}
