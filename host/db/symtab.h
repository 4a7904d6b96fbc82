// Symbol tables and their records: blocks, layers, linetypes, text styles,
// UCSs, dimension styles, registered applications and viewports.
// A table maps names to record ids case-insensitively while keeping each
// name as it was given; records are objects owned by their table, so undo
// and transactions treat them like any other object.
#pragma once

#include "host/core/geom.h"
#include "host/db/object.h"

#include <string>
#include <vector>

namespace host {

enum class TableKind;

class SymbolTable : public DbObject {
public:
  explicit SymbolTable(TableKind kind) : kind_(kind) {}
  const char *kindName() const override;
  std::unique_ptr<DbObject> clone() const override { return std::unique_ptr<DbObject>(new SymbolTable(*this)); }
  bool sameState(const DbObject &other) const override;

  TableKind kind() const { return kind_; }
  // Record id by name (case-insensitive), erased records skipped.
  ObjectId find(const std::string &name) const;
  // Records in the order they were added, erased ones included.
  const std::vector<ObjectId> &records() const { return records_; }

private:
  friend class Database;
  SymbolTable(const SymbolTable &) = default;
  TableKind kind_;
  std::vector<ObjectId> records_;
};

class SymbolRecord : public DbObject {
public:
  const std::string &name() const { return name_; }
  // Renaming checks the table for a clash (case-insensitive).
  Es setName(const std::string &name);
  bool sameState(const DbObject &other) const override;

protected:
  SymbolRecord() = default;
  explicit SymbolRecord(std::string name) : name_(std::move(name)) {}
  SymbolRecord(const SymbolRecord &) = default;

private:
  friend class Database;
  std::string name_;
};

class LayerRecord : public SymbolRecord {
public:
  explicit LayerRecord(std::string name) : SymbolRecord(std::move(name)) {}
  HOST_DB_OBJECT(LayerRecord, "LAYER")
  int color = 7;                     // 1..255; a layer that is off is saved negative, not kept so here
  std::string linetype = "CONTINUOUS";
  bool off = false;
  bool frozen = false;
  bool locked = false;
  bool plottable = true;
  int lineWeight = -3;               // default
};

// One element of a linetype's pattern: a dash (positive), gap (negative) or
// dot (zero), optionally carrying a shape or a text drawn along the line.
struct LinetypeElement {
  double length = 0;
  enum class Kind { Plain, Shape, Text } kind = Kind::Plain;
  int shapeNumber = 0;     // Shape: the shape's number in the style's shape file
  std::string text;        // Text: the string drawn
  ObjectId style;          // STYLE record of the shape file or text font
  double scale = 1.0;
  double rotation = 0;     // radians
  bool absoluteRotation = false; // rotation relative to the x axis, not the line
  double offsetX = 0, offsetY = 0;
  friend bool operator==(const LinetypeElement &, const LinetypeElement &) = default;
};

class LinetypeRecord : public SymbolRecord {
public:
  explicit LinetypeRecord(std::string name) : SymbolRecord(std::move(name)) {}
  HOST_DB_OBJECT(LinetypeRecord, "LTYPE")
  std::string description;
  std::vector<LinetypeElement> pattern;
  double patternLength() const; // sum of the absolute element lengths
};

class TextStyleRecord : public SymbolRecord {
public:
  explicit TextStyleRecord(std::string name) : SymbolRecord(std::move(name)) {}
  HOST_DB_OBJECT(TextStyleRecord, "STYLE")
  std::string fontFile = "txt";
  std::string bigFontFile;
  double height = 0; // 0: asked for at each text
  double widthFactor = 1.0;
  double obliqueAngle = 0;
  bool isShapeFile = false; // holds shapes for complex linetypes
  bool vertical = false;    // glyphs stacked downwards (flag 4 of group 70)
  int generation = 0;       // 2 backwards, 4 upside down
  double lastHeight = 2.5;
};

class UcsRecord : public SymbolRecord {
public:
  explicit UcsRecord(std::string name) : SymbolRecord(std::move(name)) {}
  HOST_DB_OBJECT(UcsRecord, "UCS")
  Point3d origin;
  Vector3d xAxis{1, 0, 0};
  Vector3d yAxis{0, 1, 0};
};

class DimStyleRecord : public SymbolRecord {
public:
  explicit DimStyleRecord(std::string name) : SymbolRecord(std::move(name)) {}
  HOST_DB_OBJECT(DimStyleRecord, "DIMSTYLE")
  double textHeight = 2.5;
  double arrowSize = 2.5;
  double gap = 0.625; // between text and the lines round it
  double scale = 1.0;
  ObjectId textStyle;
};

class AppIdRecord : public SymbolRecord {
public:
  explicit AppIdRecord(std::string name) : SymbolRecord(std::move(name)) {}
  HOST_DB_OBJECT(AppIdRecord, "APPID")
};

class ViewportRecord : public SymbolRecord {
public:
  explicit ViewportRecord(std::string name) : SymbolRecord(std::move(name)) {}
  HOST_DB_OBJECT(ViewportRecord, "VPORT")
  Point3d center; // z unused
  double height = 1.0;
  double aspect = 1.0;
};

} // namespace host
