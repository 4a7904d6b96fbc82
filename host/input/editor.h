// The editor of one document: the command line's prompts and output, the
// input calls with their flags and keyword lists, transient graphics,
// coordinate translation, the document's input point manager, picking and
// selection sets (selection.h). Jigs (jig.h) drag on an editor.
//
// Answers are the tokens of an AnswerSource (host/script/script.h). What a
// token means to an input call:
//   ""              Enter: RTNONE (asked again under RSG_NONULL)
//   ^C              Esc: RTCAN. The end of the answers is RTCAN too.
//   x,y  x,y,z      a point in the UCS (z 0 when not given)
//   @dx,dy[,dz]     relative to the request's base point, or without one to
//                   the last point answered (LASTPOINT); "@" alone is that point
//   @d<a   d<a      polar, a in degrees from the x axis anticlockwise,
//                   relative (with @) or from the origin
//   ~point          a cursor move, not a pick: filters, monitors, rubber bands
//                   and jigs see it, and the request goes on waiting
//   'NAME           a transparent command, run through the hook while the
//                   request waits; the request then asks again. Not inside
//                   another transparent command, nor from injected text.
//   number          for distances, angles (degrees), reals and integers
//   word            a keyword of the current initGet list (full word or its
//                   abbreviation, case-insensitive), or under RSG_OTHER any text
// A bad answer prints why and asks again; every re-ask takes a new token, and
// the end of the answers cancels, so no request can spin.
//
// Angles: typed in degrees, returned in radians, 0 along the UCS x axis and
// anticlockwise, in [0, 2 pi). Points are returned in the UCS.
#pragma once

#include "host/core/geom.h"
#include "host/core/result.h"
#include "host/input/keywords.h"
#include "host/input/pointmanager.h"
#include "host/input/selection.h"
#include "host/input/transient.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

class AnswerSource;

// The user coordinate system of the document's database, given as its
// origin and axes in world coordinates.
struct Ucs {
  Point3d origin;
  Vector3d xAxis{1, 0, 0};
  Vector3d yAxis{0, 1, 0};
};

// Where the editor reads the current UCS (the database's UCS variables).
class UcsProvider {
public:
  virtual ~UcsProvider() = default;
  virtual Ucs currentUcs() const = 0;
};

// Coordinate systems of trans(). The display is the plan view of the world
// (view direction along z, no twist, target at the origin), the only view a
// headless host has, so display and world coordinates coincide.
enum class CoordSys { World = 0, Ucs = 1, Display = 2 };

class Editor {
public:
  using OutputSink = std::function<void(std::string_view)>;
  // Runs a transparent command typed as 'NAME at a prompt; returns RTNORM or
  // an error code. Unset: the editor says the command is unknown.
  using TransparentHook = std::function<int(const std::string &name)>;
  // Runs a host command with its arguments (acedCommand-style); returns RTNORM,
  // RTCAN, RTFAIL or RTERROR. Unset: RTERROR.
  using CommandHook = std::function<int(const std::vector<std::string> &tokens)>;

  explicit Editor(AnswerSource &answers);
  Editor(const Editor &) = delete;
  Editor &operator=(const Editor &) = delete;

  // ---- output -------------------------------------------------------------
  // Text goes to the transcript and to the sink (standard output in the
  // program; none by default).
  void prompt(std::string_view text);
  void printf(const char *format, ...) __attribute__((format(printf, 2, 3)));
  const std::string &transcript() const { return transcript_; }
  void setOutputSink(OutputSink sink) { sink_ = std::move(sink); }
  // Scripted answers are echoed after their prompt, as a script run shows
  // them; a terminal turns this off since the user's typing is already shown.
  void setEchoAnswers(bool on) { echo_ = on; }
  int graphScr() { return RTNORM; }
  int textPage() { return RTNORM; }

  // ---- input --------------------------------------------------------------
  // Flags and keywords for the next input call only (RSG_* of result.h;
  // keyword list syntax in keywords.h). RTNORM, or RTERROR for a list that
  // cannot be read (the next call then has no keywords).
  int initGet(int bits, std::string_view keywords = {});

  // base may be null. Results: RTNORM, RTNONE, RTCAN, RTKWORD (read the
  // keyword or text with getInput), RTERROR.
  int getPoint(const Point3d *base, std::string_view prompt, Point3d *out);
  int getCorner(const Point3d &base, std::string_view prompt, Point3d *out);
  // A number, or a point: the distance from base to it (without a base the
  // second point is asked). RSG_2D measures in the xy plane only.
  int getDist(const Point3d *base, std::string_view prompt, double *out);
  int getAngle(const Point3d *base, std::string_view prompt, double *out);
  int getReal(std::string_view prompt, double *out);
  // Range of a 16-bit int.
  int getInt(std::string_view prompt, int *out);
  // allowSpaces: a quoted token keeps its spaces (unquoted tokens end at a
  // space either way). Enter gives RTNORM and "".
  int getString(bool allowSpaces, std::string_view prompt, std::string *out);
  // Only keywords of the list (or any text under RSG_OTHER) are answers.
  int getKword(std::string_view prompt, std::string *out);
  // The keyword (its global name) or the text of the last RTKWORD result.
  int getInput(std::string *out) const;

  // Answers the next requests before the script does (SendCommandLine),
  // after any text sent earlier and not yet taken. The text is split like
  // script text (script.h: quotes, ';' and '!' lines included).
  void injectInput(std::string_view text);

  Point3d lastPoint() const { return lastPoint_; }
  void setLastPoint(Point3d p) { lastPoint_ = p; }

  // ---- transient graphics ---------------------------------------------------
  // Draws (or, drawn twice, removes) a vector. RTNORM.
  int grDraw(Point3d from, Point3d to, int color, bool highlight);
  // Each vector drawn as grDraw would, mapped by transform when given.
  int grVecs(const std::vector<GrVector> &vectors, const Matrix3d *transform = nullptr);
  // Clears every transient vector.
  int redraw();
  TransientGraphics &graphics() { return graphics_; }
  const TransientGraphics &graphics() const { return graphics_; }

  // ---- coordinates ------------------------------------------------------------
  void setUcsProvider(const UcsProvider *ucs) { ucs_ = ucs; }
  Ucs currentUcs() const;
  // A point (or, when displacement, a vector) from one system to another.
  // False when the UCS axes are degenerate.
  bool trans(Point3d in, CoordSys from, CoordSys to, bool displacement, Point3d *out) const;

  // ---- hooks --------------------------------------------------------------------
  void setTransparentHook(TransparentHook hook) { transparent_ = std::move(hook); }
  void setCommandHook(CommandHook hook) { command_ = std::move(hook); }
  int command(const std::vector<std::string> &tokens);

  InputPointManager &inputPointManager() { return points_; }

  // ---- picking and selection sets -------------------------------------------
  // The drawing answers through the provider; without one nothing is found.
  // The aperture is in drawing units (the pick box scaled to the view).
  void setSelectionProvider(SelectionProvider *provider) { selection_ = provider; }
  void setPickAperture(double drawingUnits) { aperture_ = drawingUnits; }
  // One entity picked at a point. RTNORM; RTERROR for Enter or a pick that
  // finds nothing; RTCAN; RTKWORD with initGet keywords.
  // Picks and "Select objects:" also take an entity by name, the form a
  // command run from a command passes: "#N" (N the object id in decimal),
  // or "#N,x,y[,z]" with the pick point; without one the pick point is the
  // entity's first point (group 10).
  int entSel(std::string_view prompt, ObjectId *entity, Point3d *pickPoint);
  // As entSel, into block references; with a given pick point (UCS) no
  // question is asked.
  int nEntSelP(std::string_view prompt, NestedPick *out, const Point3d *givenPoint = nullptr);
  // A selection set. mode (a leading "_" is ignored):
  //   ""  asks "Select objects: " until Enter: a point picks an entity or,
  //       on empty space, starts a box (drawn to the right: window, to the
  //       left: crossing); W and C ask a window or crossing box; ALL, L(ast),
  //       P(revious); R(emove) and A(dd) switch between taking out and adding.
  //       "#N" takes the entity whose name is N (how a module passes one).
  //   "X" every entity of the drawing; "P" the previous set; "I" the implied
  //   (pick-first) set; "L" the last entity; "W"/"C" the box p1-p2 (UCS).
  // With a filter (host/db/filter.h) only entities passing it are taken; a
  // filter that does not parse is RTERROR with the reason printed. RTNORM
  // with a set that is not empty, RTERROR when nothing was selected, RTCAN;
  // a set taken becomes the previous set.
  int ssGet(std::string_view mode, const Point3d *p1, const Point3d *p2, const GroupList *filter,
            SelectionSet *out);
  // The document's named sets, previous and implied sets.
  SelectionSets &selectionSets() { return sets_; }

  // ---- for jigs and the selection calls (not for plug-in code) -----------
  struct Answer {
    enum Kind { End, Cancel, Enter, Text } kind;
    std::string text;
  };
  // The next answer, echoed, with transparent commands already run (the
  // prompt is shown again after each).
  Answer nextAnswer(std::string_view prompt);
  // A point token ("~" already removed) in the UCS; "@" refers to base
  // (UCS) when given, else to the last point.
  std::optional<Point3d> parsePoint(std::string_view token, const Point3d *base) const;
  // A UCS point through the filter and the monitors; nullopt when the
  // filter refused it. base is the request's base point (UCS) or null.
  std::optional<Point3d> filterPoint(Point3d ucsPoint, bool picked, const Point3d *base);
  // Prints a complaint about an answer and shows the prompt again.
  void reject(std::string_view why, std::string_view prompt);
  void setLastKeyword(std::string word);

private:
  enum class Kind { Point, Corner, Dist, Angle, Real, Int, String, Kword };
  struct Reply {
    Point3d point;
    double real = 0;
    int integer = 0;
    std::string text;
  };
  enum class Read { Taken, Waiting, Refused, NotValue, Cancelled };
  int request(Kind kind, const Point3d *base, std::string_view prompt, Reply &reply, bool allowSpaces = false);
  Read readValue(Kind kind, const Point3d *base, int bits, std::string_view body, bool move, Reply &reply,
                 std::string *why);
  Read pointValue(const Point3d *base, std::string_view body, bool move, bool box, Point3d *out);
  int secondPoint(const Point3d &first, Point3d *out);
  void notifyBegin(Kind kind, const Point3d *base, int bits, const std::string &keywords, bool allowSpaces);
  void notifyEnd(Kind kind, int status, const Reply &reply);
  void write(std::string_view text);

  AnswerSource &answers_;
  std::deque<std::string> injected_;
  std::string transcript_;
  OutputSink sink_;
  bool echo_ = true;

  int bits_ = 0;
  KeywordList keywords_;
  std::string keywordText_;
  std::string lastKeyword_;
  bool hasKeyword_ = false;
  Point3d lastPoint_;

  TransientGraphics graphics_;
  const UcsProvider *ucs_ = nullptr;
  TransparentHook transparent_;
  bool inTransparent_ = false;
  // Point requests made by a pick or a selection are part of it: reactors
  // hear of the pick or selection only.
  int quietRequests_ = 0;
  CommandHook command_;
  InputPointManager points_;

  int interactiveSelection(const SelectionFilter *filter, SelectionSet *out);
  // The entity a "#N[,point]" answer names, when it is in the drawing; the
  // pick point (UCS) into *at.
  std::optional<ObjectId> namedEntity(std::string_view token, Point3d *at);
  // Set while entSel or nEntSelP asks its point: a "#N" answer is taken
  // into namedPick_.
  bool acceptNames_ = false;
  ObjectId namedPick_;
  bool passes(ObjectId id, const SelectionFilter *filter);
  std::vector<ObjectId> boxSelection(Point3d ucs1, Point3d ucs2, bool crossing);
  Point3d toWorld(Point3d ucs) const;
  SelectionProvider *selection_ = nullptr;
  double aperture_ = 1e-6;
  SelectionSets sets_;
};

} // namespace host
