// The editor's requests (being filled in).
#include "host/input/editor.h"

#include "host/script/answers.h"

namespace host {

Editor::Editor(AnswerSource &answers) : answers_(answers) {}
void Editor::prompt(std::string_view text) { transcript_ += text; if (sink_) sink_(text); }
void Editor::printf(const char *, ...) {}
int Editor::initGet(int bits, std::string_view) { bits_ = bits; return RTNORM; }
int Editor::getPoint(const Point3d *, std::string_view, Point3d *) { return RTERROR; }
int Editor::getCorner(const Point3d &, std::string_view, Point3d *) { return RTERROR; }
int Editor::getDist(const Point3d *, std::string_view, double *) { return RTERROR; }
int Editor::getAngle(const Point3d *, std::string_view, double *) { return RTERROR; }
int Editor::getReal(std::string_view, double *) { return RTERROR; }
int Editor::getInt(std::string_view, int *) { return RTERROR; }
int Editor::getString(bool, std::string_view, std::string *) { return RTERROR; }
int Editor::getKword(std::string_view, std::string *) { return RTERROR; }
int Editor::getInput(std::string *) const { return RTERROR; }
void Editor::injectInput(std::string_view) {}
int Editor::grDraw(Point3d, Point3d, int, bool) { return RTERROR; }
int Editor::grVecs(const std::vector<GrVector> &, const Matrix3d *) { return RTERROR; }
int Editor::redraw() { return RTERROR; }
Ucs Editor::currentUcs() const { return {}; }
bool Editor::trans(Point3d, CoordSys, CoordSys, bool, Point3d *) const { return false; }
int Editor::command(const std::vector<std::string> &) { return RTERROR; }
Editor::Answer Editor::nextAnswer() { return {Answer::End, {}}; }
std::optional<Point3d> Editor::parsePoint(std::string_view, const Point3d *, bool *) const { return std::nullopt; }
std::optional<Point3d> Editor::filterPoint(Point3d, bool, const Point3d *) { return std::nullopt; }

} // namespace host
