// Result codes and input flags of the host's call surface.
// The plug-in layer compares against these exact values, so they keep the
// numbers the CAD platform publishes; everything else in the host uses them
// as plain ints so that a facade call can hand one straight back.
#pragma once

namespace host {

// Results of host calls.
inline constexpr int RTNORM = 5100;   // done
inline constexpr int RTNONE = 5000;   // empty input (Enter)
inline constexpr int RTERROR = -5001; // the call failed
inline constexpr int RTCAN = -5002;   // cancelled (Esc, or the script ran out)
inline constexpr int RTREJ = -5003;   // the request was refused
inline constexpr int RTFAIL = -5004;  // the host could not carry out a command
inline constexpr int RTKWORD = -5005; // a keyword or arbitrary text was typed

// Value kinds of a group-code list entry (result buffer types).
inline constexpr int RTNONE_TYPE = 5000;
inline constexpr int RTREAL = 5001;
inline constexpr int RTPOINT = 5002; // 2-D point
inline constexpr int RTSHORT = 5003;
inline constexpr int RTANG = 5004;
inline constexpr int RTSTR = 5005;
inline constexpr int RTENAME = 5006;
inline constexpr int RTPICKS = 5007; // selection set name
inline constexpr int RTORINT = 5008;
inline constexpr int RT3DPOINT = 5009;
inline constexpr int RTLONG = 5010;

// Flags of the next input call (acedInitGet bits).
inline constexpr int RSG_NONULL = 1;  // Enter is not an answer
inline constexpr int RSG_NOZERO = 2;  // zero is not an answer
inline constexpr int RSG_NONEG = 4;   // negative numbers are not answers
inline constexpr int RSG_NOLIM = 8;   // points outside the limits are taken
inline constexpr int RSG_GETZ = 16;   // points keep their z
inline constexpr int RSG_DASH = 32;   // rubber bands are dashed
inline constexpr int RSG_2D = 64;     // distances ignore z
inline constexpr int RSG_OTHER = 128; // arbitrary text answers RTKWORD

} // namespace host
