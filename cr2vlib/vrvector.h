// The vectorizers: the last stage of the per-object chain, which turns an
// analysed trace into one vector object of lines, arcs, circles or curves,
// nodes and filled blobs.
#pragma once

#include "cr2vlib/vrparam.h"
#include "cr2vlib/vrrecord.h"
#include "cr2vlib/vrtrace.h"

vrRecord* vrCadVectorizer(VrTrace* trace, const vrRecogParam* param);
vrRecord* vrMapVectorizer(VrTrace* trace, const vrRecogParam* param);
