// The input requests: one loop shared by every kind, which takes answers
// until one is acceptable, the user presses Enter or Esc, or the answers end.
// Every pass takes a new answer, so a refusal can never repeat by itself.
#include "host/input/editor.h"

#include "host/input/answerparse.h"

#include <cmath>
#include <numbers>

namespace host {

namespace {

// The tests run in order of priority, and a real number request falls through to the last message.
// Only the point message depends on whether keywords were offered.
const char *invalidMessage(bool point, bool keywords, bool distance, bool angle, bool integer) {
  if (point) return keywords ? "Point or option keyword required." : "Invalid point.";
  if (distance) return "Requires numeric distance or two points.";
  if (angle) return "Requires valid numeric angle or two points.";
  if (integer) return "Requires an integer value.";
  return "Requires numeric value.";
}

// The flags' verdict on a number; empty when it is acceptable.
std::string flagComplaint(int bits, double value) {
  // The two flags are independent: with RSG_NONEG alone 0 passes, and with RSG_NOZERO alone -3
  // passes. With both set, 0 and -3 get the same joint message.
  const bool noZero = bits & RSG_NOZERO, noNeg = bits & RSG_NONEG;
  if ((value == 0 && noZero) || (value < 0 && noNeg))
    return noZero && noNeg ? "Value must be positive and nonzero."
           : noZero        ? "Requires a nonzero value."
                           : "Value must be positive.";
  return {};
}

// Only x and y count, so z never affects the angle. From (0,0) to (0,5) it is atan2(5, 0), a
// quarter turn.
double planeAngle(Point3d from, Point3d to) { return normalizeAngle(std::atan2(to.y - from.y, to.x - from.x)); }

} // namespace

// Stores flags and keywords for the next request, which consumes them. When the list cannot be
// parsed the keywords are dropped and RTERROR is returned, but the flags stay set.
int Editor::initGet(int bits, std::string_view keywords) {
  bits_ = bits;
  std::optional<KeywordList> list = KeywordList::parse(keywords);
  if (!list) {
    keywords_ = {};
    keywordText_.clear();
    return RTERROR;
  }
  keywords_ = std::move(*list);
  keywordText_ = std::string(keywords);
  return RTNORM;
}

// Parses the text and passes the point through filterPoint, writing out only when it returns
// Taken. A cursor move is filtered and draws its rubber line too, then ends as Waiting so that the
// caller takes another answer.
Editor::Read Editor::pointValue(const Point3d *base, std::string_view body, bool move, bool box, Point3d *out) {
  const std::optional<Point3d> typed = parsePoint(body, base);
  if (!typed) return Read::NotValue;
  const std::optional<Point3d> p = filterPoint(*typed, !move, base);
  if (!p) return Read::Refused;
  if (base) graphics_.log(box ? GraphicsEvent::RubberBox : GraphicsEvent::RubberBand, {*base, *p, 7, false});
  if (move) return Read::Waiting;
  *out = *p;
  return Read::Taken;
}

// Asks until there is a point. The request's flags and keywords play no part here, so Enter is
// refused even where the request itself would allow it. Cancelling or running out of answers gives
// RTCAN, which readValue turns into Cancelled.
int Editor::secondPoint(const Point3d &first, Point3d *out) {
  static constexpr std::string_view ask = "Specify second point: ";
  write(ask);
  while (true) {
    const Answer a = nextAnswer(ask);
    if (a.kind == Answer::End || a.kind == Answer::Cancel) return RTCAN;
    if (a.kind == Answer::Enter) {
      reject("Requires a point.", ask);
      continue;
    }
    const bool move = a.text.starts_with('~');
    const Read r = pointValue(&first, std::string_view(a.text).substr(move ? 1 : 0), move, false, out);
    if (r == Read::Taken) return RTNORM;
    if (r == Read::NotValue) reject("Invalid point.", ask);
    else if (r == Read::Refused) write(ask);
  }
}

// Converts one answer according to the kind and leaves the asking again to request. On Refused, a
// filled why is a complaint to show, while an empty one means pointValue turned the point down.
Editor::Read Editor::readValue(Kind kind, const Point3d *base, int bits, std::string_view body, bool move,
                               Reply &reply, std::string *why) {
  switch (kind) {
  case Kind::Point:
  case Kind::Corner: {
    const Read r = pointValue(base, body, move, kind == Kind::Corner, &reply.point);
    if (r == Read::Taken) lastPoint_ = reply.point;
    return r;
  }
  case Kind::Dist:
  case Kind::Angle: {
    double value = 0;
    // Numbers are tried before points, so for a distance "5" is the value itself. An angle is
    // typed in degrees and kept in radians: "90" becomes 90 * pi / 180, about 1.5708, before
    // normalizing.
    if (const std::optional<double> n = parseNumber(body)) {
      if (move) return Read::Waiting;
      value = kind == Kind::Angle ? normalizeAngle(*n * std::numbers::pi / 180) : *n;
    } else {
      Point3d p;
      const Read r = pointValue(base, body, move, false, &p);
      if (r != Read::Taken) return r;
      Point3d from;
      if (base) {
        from = *base;
      } else {
        // With no base point, the point just given starts the measurement and secondPoint asks for
        // its end.
        from = p;
        if (secondPoint(from, &p) != RTNORM) return Read::Cancelled;
      }
      lastPoint_ = p;
      if (kind == Kind::Angle) {
        value = planeAngle(from, p);
      } else {
        const Vector3d d = p - from;
        // From (0,0,0) to (3,4,12) this gives 5 with RSG_2D and 13 without.
        value = (bits & RSG_2D) ? std::hypot(d.x, d.y) : d.length();
      }
    }
    // Negative angles are directions like any other: only zero is refused.
    *why = flagComplaint(kind == Kind::Angle ? bits & RSG_NOZERO : bits, value);
    if (!why->empty()) return Read::Refused;
    reply.real = value;
    return Read::Taken;
  }
  case Kind::Real:
  case Kind::Int: {
    // A cursor move cannot supply a plain number. NotValue makes request reject it with a message,
    // because RSG_OTHER is not applied to moves.
    if (move) return Read::NotValue;
    double value = 0;
    if (kind == Kind::Real) {
      const std::optional<double> n = parseNumber(body);
      if (!n) return Read::NotValue;
      value = *n;
    } else {
      bool outOfRange = false;
      const std::optional<int> n = parseShort(body, &outOfRange);
      // Answering Refused rather than NotValue keeps request from accepting an out-of-range number
      // as free text under RSG_OTHER.
      if (outOfRange) {
        *why = "Requires an integer between -32768 and 32767.";
        return Read::Refused;
      }
      if (!n) return Read::NotValue;
      value = *n;
      reply.integer = *n;
    }
    *why = flagComplaint(bits, value);
    if (!why->empty()) return Read::Refused;
    reply.real = value;
    return Read::Taken;
  }
  // request settles strings and keywords itself, before it would call this method.
  case Kind::String:
  case Kind::Kword:
    break;
  }
  return Read::NotValue;
}

// Runs one request from the begin to the end notification and returns its result code. Each answer
// is tried in a fixed order: Enter, string, named entity, keyword, then value through readValue,
// and last as free text under RSG_OTHER.
int Editor::request(Kind kind, const Point3d *base, std::string_view promptText, Reply &reply, bool allowSpaces) {
  // The flags and keywords serve this one request.
  const int bits = bits_;
  // The members are emptied before anything is asked, so a cancelled request leaves no flags or
  // keywords for the next one. The explicit clearing is needed because a moved-from object has no
  // promised content.
  const KeywordList keywords = std::move(keywords_);
  const std::string keywordText = std::move(keywordText_);
  bits_ = 0;
  keywords_ = {};
  keywordText_.clear();
  hasKeyword_ = false;

  notifyBegin(kind, base, bits, keywordText, allowSpaces);
  write(promptText);
  const bool pointKind = kind == Kind::Point || kind == Kind::Corner;
  // Cancellation is the starting status, so the exits for Esc, the end of the answers and
  // Cancelled just leave the loop.
  int status = RTCAN;
  while (true) {
    Answer a = nextAnswer(promptText);
    if (a.kind == Answer::End || a.kind == Answer::Cancel) break;
    if (a.kind == Answer::Enter) {
      // For a string, Enter is a valid empty answer, settled before RSG_NONULL is looked at.
      if (kind == Kind::String) {
        reply.text.clear();
        status = RTNORM;
        break;
      }
      if (bits & RSG_NONULL) {
        reject(pointKind ? "Requires a point." : kind == Kind::Kword ? "Requires a keyword." : "Requires a value.",
               promptText);
        continue;
      }
      status = RTNONE;
      break;
    }
    std::string &text = a.text;
    if (kind == Kind::String) {
      // Text is cut at the first space: "A B" gives "A". With no space, find returns npos and
      // substr keeps everything.
      if (!allowSpaces) text = text.substr(0, text.find(' '));
      reply.text = std::move(text);
      status = RTNORM;
      break;
    }
    const bool move = text.starts_with('~');
    // Only entSel and nEntSelP switch acceptNames_ on. An unknown name is asked for again at once,
    // so it never reaches the keywords or RSG_OTHER.
    if (acceptNames_ && pointKind && text.starts_with('#')) {
      if (const std::optional<ObjectId> id = namedEntity(text, &reply.point)) {
        namedPick_ = *id;
        status = RTNORM;
        break;
      }
      reject("No such object.", promptText);
      continue;
    }
    if (!move) {
      // Keywords come before values, so text that could be read as either is a keyword. The global
      // form is handed back: with "Yes _ Oui", typing "y" yields "Oui".
      const int k = keywords.match(text);
      if (k >= 0) {
        const std::string &word = keywords.keywords()[static_cast<std::size_t>(k)].global;
        setLastKeyword(word);
        reply.text = word;
        // A keyword is the normal result of a keyword request, but an alternative to the value in
        // the other kinds, hence RTKWORD there.
        status = kind == Kind::Kword ? RTNORM : RTKWORD;
        break;
      }
    }
    if (kind == Kind::Kword) {
      if (bits & RSG_OTHER) {
        setLastKeyword(text);
        reply.text = std::move(text);
        status = RTNORM;
        break;
      }
      reject("Invalid option keyword.", promptText);
      continue;
    }
    std::string why;
    const Read r = readValue(kind, base, bits, std::string_view(text).substr(move ? 1 : 0), move, reply, &why);
    if (r == Read::Taken) {
      status = RTNORM;
      break;
    }
    if (r == Read::Cancelled) break;
    if (r == Read::Waiting) continue;
    if (r == Read::Refused) {
      // An empty reason means the point was refused without a complaint, so only the prompt is
      // repeated.
      if (why.empty()) write(promptText);
      else reject(why, promptText);
      continue;
    }
    // Only NotValue gets this far. With RSG_OTHER the whole typed text is returned as if it were a
    // keyword.
    if ((bits & RSG_OTHER) && !move) {
      setLastKeyword(text);
      reply.text = std::move(text);
      status = RTKWORD;
      break;
    }
    reject(invalidMessage(pointKind, !keywords.empty(), kind == Kind::Dist, kind == Kind::Angle, kind == Kind::Int),
           promptText);
  }
  // Every exit from the loop comes through here, so the reactors get an end call for their begin
  // call, cancelled requests included.
  notifyEnd(kind, status, reply);
  return status;
}

void Editor::notifyBegin(Kind kind, const Point3d *base, int bits, const std::string &kw, bool allowSpaces) {
  if (quietRequests_ > 0) return;
  points_.notify([&](InputContextReactor &r) {
    switch (kind) {
    case Kind::Point: r.beginGetPoint(base, bits, kw); break;
    // The base can be dereferenced because getCorner, which takes it by reference, is what issues
    // Corner requests.
    case Kind::Corner: r.beginGetCorner(*base, bits, kw); break;
    case Kind::Dist: r.beginGetDistance(base, bits, kw); break;
    case Kind::Angle: r.beginGetAngle(base, bits, kw); break;
    case Kind::Real: r.beginGetReal(bits, kw); break;
    case Kind::Int: r.beginGetInteger(bits, kw); break;
    case Kind::String: r.beginGetString(allowSpaces, bits); break;
    case Kind::Kword: r.beginGetKeyword(bits, kw); break;
    }
  });
}

void Editor::notifyEnd(Kind kind, int status, const Reply &reply) {
  if (quietRequests_ > 0) return;
  // The keyword stays empty unless the answer was one, so reactors do not mistake string text for
  // a keyword.
  const std::string keyword = status == RTKWORD || kind == Kind::Kword ? reply.text : std::string();
  points_.notify([&](InputContextReactor &r) {
    switch (kind) {
    case Kind::Point: r.endGetPoint(status, reply.point, keyword); break;
    case Kind::Corner: r.endGetCorner(status, reply.point, keyword); break;
    case Kind::Dist: r.endGetDistance(status, reply.real, keyword); break;
    case Kind::Angle: r.endGetAngle(status, reply.real, keyword); break;
    case Kind::Real: r.endGetReal(status, reply.real, keyword); break;
    case Kind::Int: r.endGetInteger(status, reply.integer, keyword); break;
    case Kind::String: r.endGetString(status, reply.text); break;
    case Kind::Kword: r.endGetKeyword(status, keyword); break;
    }
  });
}

// As in the other get methods below, out may be null and is written only on RTNORM. On RTKWORD the
// word is not returned here, but request has stored it through setLastKeyword.
int Editor::getPoint(const Point3d *base, std::string_view promptText, Point3d *out) {
  Reply reply;
  const int status = request(Kind::Point, base, promptText, reply);
  if (status == RTNORM && out) *out = reply.point;
  return status;
}

int Editor::getCorner(const Point3d &base, std::string_view promptText, Point3d *out) {
  Reply reply;
  const int status = request(Kind::Corner, &base, promptText, reply);
  if (status == RTNORM && out) *out = reply.point;
  return status;
}

int Editor::getDist(const Point3d *base, std::string_view promptText, double *out) {
  Reply reply;
  const int status = request(Kind::Dist, base, promptText, reply);
  if (status == RTNORM && out) *out = reply.real;
  return status;
}

int Editor::getAngle(const Point3d *base, std::string_view promptText, double *out) {
  Reply reply;
  const int status = request(Kind::Angle, base, promptText, reply);
  if (status == RTNORM && out) *out = reply.real;
  return status;
}

int Editor::getReal(std::string_view promptText, double *out) {
  Reply reply;
  const int status = request(Kind::Real, nullptr, promptText, reply);
  if (status == RTNORM && out) *out = reply.real;
  return status;
}

int Editor::getInt(std::string_view promptText, int *out) {
  Reply reply;
  const int status = request(Kind::Int, nullptr, promptText, reply);
  if (status == RTNORM && out) *out = reply.integer;
  return status;
}

int Editor::getString(bool allowSpaces, std::string_view promptText, std::string *out) {
  Reply reply;
  const int status = request(Kind::String, nullptr, promptText, reply, allowSpaces);
  if (status == RTNORM && out) *out = reply.text;
  return status;
}

int Editor::getKword(std::string_view promptText, std::string *out) {
  Reply reply;
  const int status = request(Kind::Kword, nullptr, promptText, reply);
  if (status == RTNORM && out) *out = reply.text;
  return status;
}

} // namespace host
