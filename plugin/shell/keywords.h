// Keyword tables: every word the user types as a keyword and every name the
// configuration file uses is matched against one of these small name/value
// tables. Catalogue tables take their names from the main catalogue at
// start-up (FillKeywordTables), so keywords follow the catalogue's language;
// the fixed-name tables hold literals (extensions, paper sizes, angles).
// A table ends with a row of null name and value -1; a nameless row before
// that (select and rotation tables) is the answer for a word not found.
#pragma once

struct KeywordEntry {
  const char *name; // catalogue text (not owned) or literal; null ends the names
  int value;
};

// Longest text (in bytes, without its end) KeywordValueUpper looks up; a
// longer one matches no row.
inline constexpr int KeywordUpperMax = 127;

// Value of the first row whose name equals text exactly; when none does, the
// value of the row at which the names end (usually -1).
int KeywordValue(const KeywordEntry *table, const char *text);
// The same after upper-casing a copy of text (catalogue keywords are upper
// case); a text longer than KeywordUpperMax answers the no-match value.
int KeywordValueUpper(const KeywordEntry *table, const char *text);
// Name of the first row with the value; null at the end row.
const char *KeywordName(const KeywordEntry *table, int value);
// Puts the main catalogue's texts into the catalogue tables' rows.
void FillKeywordTables();

// Catalogue tables.
extern KeywordEntry YesNoKeywordTable[];
extern KeywordEntry ColourKeywordTable[];
extern KeywordEntry OutputOptionKeywordTable[];
extern KeywordEntry OutputLayoutKeywordTable[];
extern KeywordEntry SpeckleKeywordTable[];
extern KeywordEntry ReflectKeywordTable[];
extern KeywordEntry SnapKeywordTable[];
extern KeywordEntry RectifyModeKeywordTable[];
extern KeywordEntry ArrayKeywordTable[];
extern KeywordEntry CutKeywordTable[];
extern KeywordEntry CutPasteKeywordTable[];
extern KeywordEntry PasteKeywordTable[];
extern KeywordEntry LineWidthKeywordTable[];
extern KeywordEntry RasterizeWidthKeywordTable[];
extern KeywordEntry SmoothingWidthKeywordTable[];
extern KeywordEntry ConvertWidthKeywordTable[];
extern KeywordEntry ConvertMethodKeywordTable[];
extern KeywordEntry CurveOutputKeywordTable[];
extern KeywordEntry GapPickKeywordTable[];
extern KeywordEntry AnglePickKeywordTable[];
extern KeywordEntry EntityTypeKeywordTable[];
extern KeywordEntry SelectKeywordTable[];
extern KeywordEntry ConfigKeyTable[];

// Fixed-name tables.
extern const KeywordEntry FormatExtensionTable[];
extern const KeywordEntry AttachExtensionTable[];
extern const KeywordEntry PlotFormatTable[];
extern const KeywordEntry PaperSizeTable[];
extern const KeywordEntry RotationKeywordTable[];
extern const KeywordEntry TurnKeywordTable[];
