// Symbol recognition on a CAD conversion's database in compact form: flat arcs
// between two lines at about a right angle become fillet arcs, and filled
// arrowheads at line ends become three-point filled triangles on their blobs.
// Both work on the installed root and current object and create no records.
#pragma once

// Flat arcs (type 2) whose end junctions carry lines meeting at 80 to 100
// degrees are retyped as arcs (type 3).
void Mark_right_angle_records();
// Rewrites the fill list of every blob recognised as an arrowhead to one
// kind-512 item of three points: two base corners, then the tip.
void Recognize_symbols();
