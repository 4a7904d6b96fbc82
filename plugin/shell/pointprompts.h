// Raw steps of the geometric inputs: one host question each, on a fresh
// line, answering the host's result and setting the input status when it
// got no value (Esc: cancel at a first step, abort at a follow-up; Enter).
#pragma once

#include "plugin/shell/input.h"

// A point without base; out is written on RTNORM only.
int AskFirstStep(int bits, const char *keywords, const char *prompt, double out[2]);
// A point (or corner, by getter) from base.
int AskNextStep(int bits, const double base[2], const char *prompt, PointGetter getter, double out[2]);
// An angle, from base when given; *angle is written on RTNORM only.
int AskAngleStep(int bits, const char *keywords, const double *base, const char *prompt, double *angle);
