// Bit counts at the speed of the processor that runs them. The build targets
// the plain x86-64 instruction set, where std::popcount is a library routine;
// a hot function marked KORVANE_POPCOUNT_CLONES is compiled twice, with the
// processor's own bit-count instruction and without it, and the loader picks
// the copy the processor can run. Elsewhere the mark does nothing.
#pragma once

#if defined(__x86_64__) && defined(__linux__) && (defined(__GNUC__) || defined(__clang__))
#define KORVANE_POPCOUNT_CLONES __attribute__((target_clones("popcnt", "default")))
#else
#define KORVANE_POPCOUNT_CLONES
#endif
