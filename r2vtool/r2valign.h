// Promotion of aligned pieces to the owner records desegmentation built for
// them, with dashed lines recognised and split into dashed and solid pieces,
// and the final composition that keeps owners or pieces. All work on the
// current root's objects.
#pragma once

#include <cstddef>

#include "cr2vlib/vrrecord.h"

// One member of an owner: compact end points (pixels), then the measures the
// run analysis fills in.
struct r2vMember {
  int x1, y1, x2, y2;
  int length, gap, run;
};

// Owners take over their members' junction references; with alignByOwner the
// members are searched for dash patterns before they go. Owner types become
// primitive types. Overflowing reference lists are fatal reports.
void r2vPromoteAlignments(int alignByOwner);
// Splits owners whose members form a regular dash run and removes every owned
// record; an owner table that cannot be had skips only the analysis.
void r2vFindDashes();
// Removes every record that has an owner.
void r2vDeleteOwnedRecords();
// Orders and measures an owner's members, then splits the owner when their
// longest regular run holds more than two members.
void r2vAnalyseRuns(r2vMember* members, size_t count, vrRecord* owner);
// With composedSegments the merged pieces go, otherwise the records built
// from them; then owner types become primitive types.
void r2vComposeSegments(int composedSegments);
