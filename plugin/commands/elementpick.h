// One raster line, arc or circle designated by geometry the user gives on
// it: the question by selection method, the engine record that picks it (and
// later draws its replacement), and the pass over the methods that the
// change and offset commands share.
#pragma once

#include <cstdint>

#include "engine/reditrecords.h"
#include "plugin/shell/coords.h"

// The geometry given in the UCS; method is SELECT_LINE, SELECT_ARC,
// SELECT_CIRCLE or SELECT_CIRCLE_CENTRE.
struct ElementPick {
  int method;
  double p1[2], p2[2]; // a line
  ArcRec arc;
  CircleRec circle;
  double first[2]; // the first point given
};

// 1 when the method designates an element.
int ElementMethod(int method);
// The questions of the method; firstPrompt (or null for the method's own
// text) opens them, with the selection keywords keywords (may be null).
int AskElement(int method, const char *keywords, const char *firstPrompt, ElementPick *pick);

// The engine's record of one element: its source in pixels, then what the
// engine found (fit) and the width it measured.
struct EngineElement {
  explicit EngineElement(int kind) : method(kind) {}
  int method;
  reditLine line{};
  reditArc arc{};
  reditCircle circle{};

  // The source from the user's geometry (UCS to pixels).
  void setSource(const ElementPick &pick);
  // REDIT_LINE, REDIT_ARC or REDIT_CIRCLE with the record: a pick while a
  // selection is open, a drawing otherwise.
  int32_t send();
  int32_t width() const;
  void setWidth(int32_t width);
  // What the engine found, in the UCS.
  void foundLine(double a[2], double b[2]) const;
  ArcRec foundArc() const;
  CircleRec foundCircle() const;
};

// The engine's pick mode (REDIT_PICK_SHOW_ENT or REDIT_PICK_SELECT) in
// adding mode, with the pick image shown over the raster; 0 after reporting
// an engine failure, or when the pick image cannot be made.
int OpenElementPick(int32_t pickMode);

// How a pass of the method questions ended when no element was given.
enum class PassEnd { Picked, Done, Cancelled, Again };

// One question of the remembered method or the method a keyword chose: the
// header (text 112 with the method's name) opens it when the method is the
// remembered one. Picked with the element, else how the command goes on;
// *method changes when the user typed a keyword.
PassEnd AskElementPass(int *method, int remembered, ElementPick *pick);
