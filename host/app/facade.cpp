// The module-facing calls over the running session.
#include "host/app/facade.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/app/commands.h"
#include "host/app/lisp.h"
#include "host/app/modules.h"
#include "host/app/services.h"
#include "host/app/session.h"
#include "host/app/support.h"
#include "host/app/units.h"
#include "host/input/editor.h"
#include "host/ui/progress.h"

namespace host {

namespace {
// Turns a module's C-style calls into calls on the session held in g_session, which is borrowed
// and must be unbound with a null before it is destroyed. Output, function registration, services
// and progress go to the session's own objects, while input calls go through editor(), which needs
// a current document as well. Calls that need the session test it first and answer RTERROR, 0, -1,
// null or nothing without it. Text answers are gathered in a std::string and reach the caller's
// buffer through copyOut; values handed back by a LISP-style function leave through ret.
Session *g_session = nullptr;
} // namespace

void bindFacade(Session *session) { g_session = session; }
Session *facadeSession() { return g_session; }

} // namespace host

using host::g_session;

namespace {

// Looked up afresh for each call, because the current document is the session's to change; null
// stands for no session or no current document.
host::Editor *editor() {
  if (g_session == nullptr) return nullptr;
  host::Document *doc = g_session->documents().curDocument();
  return doc != nullptr ? &doc->editor() : nullptr;
}

host::Point3d point(const ads_point p) { return {p[0], p[1], p[2]}; }
void store(host::Point3d p, ads_point out) { out[0] = p.x, out[1] = p.y, out[2] = p.z; }

// Copies the text whole or not at all. size counts the ending NUL, so a size of 4 takes "abc" but
// refuses "abcd", leaving an empty string and RTERROR. The null and zero tests come first because
// the refusal itself writes result[0].
int copyOut(const std::string &text, char *result, size_t size) {
  if (result == nullptr || size == 0) return host::RTERROR;
  if (text.size() >= size) {
    result[0] = '\0';
    return host::RTERROR;
  }
  std::memcpy(result, text.c_str(), text.size() + 1);
  return host::RTNORM;
}

// The one way out for the acedRet calls: RTNORM says only that there was a session to take the
// value.
int ret(host::LispValue v) {
  if (g_session == nullptr) return host::RTERROR;
  g_session->functions().ret(std::move(v));
  return host::RTNORM;
}

} // namespace

host::CommandStack *acedRegCmds() { return g_session != nullptr ? &g_session->commands() : nullptr; }

extern "C" {

// Formats in two passes, one to measure and one to write. The count returned is vsnprintf's own,
// so a formatting error comes back negative after an empty text is printed.
int acutPrintf(const char *format, ...) {
  if (g_session == nullptr || format == nullptr) return 0;
  va_list args;
  va_start(args, format);
  // The measuring pass uses up the argument list it is given, so it works on a copy and leaves
  // args fresh for the writing pass.
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  // A std::string keeps a terminator after its characters, which is why the write below may be
  // given size() + 1: "%d" with 42 measures 2 and writes three bytes.
  std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
  va_end(args);
  g_session->print(text);
  return n;
}

int acedPrompt(const char *text) {
  if (g_session == nullptr || text == nullptr) return host::RTERROR;
  g_session->print(text);
  return host::RTNORM;
}

// The module that is current at this moment is passed along with the name and code, so the call
// must be made while the right module is current. acedUndef and acedRegFunc depend on it in the
// same way.
int acedDefun(const char *name, int code) {
  if (g_session == nullptr || name == nullptr) return host::RTERROR;
  return g_session->functions().defun(name, code, g_session->modules().current());
}

int acedUndef(const char *name, int code) {
  if (g_session == nullptr || name == nullptr) return host::RTERROR;
  return g_session->functions().undef(name, code, g_session->modules().current());
}

int acedRegFunc(int (*fn)(), int code) {
  if (g_session == nullptr || fn == nullptr) return host::RTERROR;
  return g_session->functions().regFunc(fn, code, g_session->modules().current());
}

int acedGetFunCode() { return g_session != nullptr ? g_session->functions().funCode() : host::RTERROR; }

int acedRetInt(int value) { return ret({host::LispValue::Kind::Int, value, 0, {}}); }
int acedRetReal(ads_real value) { return ret({host::LispValue::Kind::Real, 0, value, {}}); }
// A null text is returned as an empty string, since a std::string cannot be built from a null
// pointer.
int acedRetStr(const char *text) { return ret({host::LispValue::Kind::String, 0, 0, text ? text : ""}); }
int acedRetNil() { return ret({host::LispValue::Kind::Nil, 0, 0, {}}); }
int acedRetVoid() { return ret({host::LispValue::Kind::Void, 0, 0, {}}); }

int acedSetFunHelp(const char *name, const char *helpFile, const char *topic, int) {
  if (g_session == nullptr || name == nullptr) return host::RTERROR;
  std::string n = name;
  // The command stack is searched without the LISP prefix: "C:FOO" and "c:FOO" both look up "FOO",
  // and a name with no prefix is used as it is.
  if (n.rfind("C:", 0) == 0 || n.rfind("c:", 0) == 0) n.erase(0, 2);
  host::Command *cmd = g_session->commands().findMutable(n);
  if (cmd == nullptr) return host::RTERROR;
  // Null help arguments clear what the command held before; they do not leave it in place.
  cmd->helpFile = helpFile ? helpFile : "";
  cmd->helpTopic = topic ? topic : "";
  return host::RTNORM;
}

int acedInitGet(int bits, const char *keywords) {
  host::Editor *ed = editor();
  return ed ? ed->initGet(bits, keywords ? keywords : "") : host::RTERROR;
}

// The base point is optional and reaches the editor as a pointer, null when there is none. result
// is written only on RTNORM, so after a cancel or a keyword the caller's point is unchanged.
int acedGetPoint(const ads_point base, const char *prompt, ads_point result) {
  host::Editor *ed = editor();
  if (ed == nullptr || result == nullptr) return host::RTERROR;
  host::Point3d b, out;
  if (base != nullptr) b = point(base);
  const int r = ed->getPoint(base != nullptr ? &b : nullptr, prompt ? prompt : "", &out);
  if (r == host::RTNORM) store(out, result);
  return r;
}

int acedGetCorner(const ads_point base, const char *prompt, ads_point result) {
  host::Editor *ed = editor();
  // A corner is measured from its base, so unlike in acedGetPoint a null base is an error here.
  if (ed == nullptr || base == nullptr || result == nullptr) return host::RTERROR;
  host::Point3d out;
  const int r = ed->getCorner(point(base), prompt ? prompt : "", &out);
  if (r == host::RTNORM) store(out, result);
  return r;
}

int acedGetDist(const ads_point base, const char *prompt, ads_real *result) {
  host::Editor *ed = editor();
  if (ed == nullptr || result == nullptr) return host::RTERROR;
  host::Point3d b;
  if (base != nullptr) b = point(base);
  // The caller's own variable goes straight to the editor, with no local copy in between as the
  // point calls have.
  return ed->getDist(base != nullptr ? &b : nullptr, prompt ? prompt : "", result);
}

int acedGetAngle(const ads_point base, const char *prompt, ads_real *result) {
  host::Editor *ed = editor();
  if (ed == nullptr || result == nullptr) return host::RTERROR;
  host::Point3d b;
  if (base != nullptr) b = point(base);
  return ed->getAngle(base != nullptr ? &b : nullptr, prompt ? prompt : "", result);
}

int acedGetReal(const char *prompt, ads_real *result) {
  host::Editor *ed = editor();
  return ed && result ? ed->getReal(prompt ? prompt : "", result) : host::RTERROR;
}

int acedGetInt(const char *prompt, int *result) {
  host::Editor *ed = editor();
  return ed && result ? ed->getInt(prompt ? prompt : "", result) : host::RTERROR;
}

int acedGetString(int allowSpaces, const char *prompt, char *result, size_t size) {
  host::Editor *ed = editor();
  // The buffer is checked before the editor is asked, so nobody is prompted for an answer that has
  // nowhere to go. An answer too long for it still ends in RTERROR, from copyOut.
  if (ed == nullptr || result == nullptr || size == 0) return host::RTERROR;
  std::string text;
  const int r = ed->getString(allowSpaces != 0, prompt ? prompt : "", &text);
  if (r != host::RTNORM) return r;
  return copyOut(text, result, size);
}

int acedGetKword(const char *prompt, char *result, size_t size) {
  host::Editor *ed = editor();
  if (ed == nullptr || result == nullptr || size == 0) return host::RTERROR;
  std::string text;
  const int r = ed->getKword(prompt ? prompt : "", &text);
  // Results other than RTNORM go back unchanged and leave the buffer unwritten.
  if (r != host::RTNORM) return r;
  return copyOut(text, result, size);
}

int acedGetInput(char *result, size_t size) {
  host::Editor *ed = editor();
  if (ed == nullptr) return host::RTERROR;
  std::string text;
  const int r = ed->getInput(&text);
  if (r != host::RTNORM) return r;
  return copyOut(text, result, size);
}

int acrxRegisterService(const char *name) {
  if (g_session == nullptr || name == nullptr) return host::RTERROR;
  return g_session->services().registerService(name) ? host::RTNORM : host::RTERROR;
}

int acrxServiceIsRegistered(const char *name) {
  return g_session != nullptr && name != nullptr && g_session->services().isRegistered(name) ? 1 : 0;
}

int acrxUnregisterService(const char *name) {
  if (g_session == nullptr || name == nullptr) return host::RTERROR;
  return g_session->services().removeService(name) ? host::RTNORM : host::RTERROR;
}

// appPacket must point to a host::Module: the cast is unchecked and the flag is written straight
// through it. No session is needed, because the state lives in the module.
int acrxUnlockApplication(void *appPacket) {
  if (appPacket == nullptr) return host::RTERROR;
  static_cast<host::Module *>(appPacket)->unlocked = true;
  return host::RTNORM;
}

// Sets the same flag that acrxRegisterAppNotMDIAware clears, so the later of the two calls
// decides.
int acrxRegisterAppMDIAware(void *appPacket) {
  if (appPacket == nullptr) return host::RTERROR;
  static_cast<host::Module *>(appPacket)->mdiAware = true;
  return host::RTNORM;
}

int acrxLoadModule(const char *name, int printIt) {
  if (g_session == nullptr || name == nullptr) return host::RTERROR;
  // A lookup is all that happens here. printIt chooses whether a refusal is explained on the
  // command line and does not alter the result.
  if (g_session->modules().find(name) != nullptr) return host::RTNORM;
  if (printIt) g_session->print(std::string("Module ") + name + " is not loaded: modules load only from the command line.\n");
  return host::RTERROR;
}

int acedFindFile(const char *name, char *result, size_t size) {
  if (g_session == nullptr || name == nullptr) return host::RTERROR;
  const std::string found = host::findSupportFile(name, g_session->options().programDir);
  // An empty path means the file was not found, and result is then left untouched.
  if (found.empty()) return host::RTERROR;
  return copyOut(found, result, size);
}

int acutCvUnit(ads_real value, const char *from, const char *to, ads_real *result) {
  if (from == nullptr || to == nullptr) return host::RTERROR;
  return host::cvUnit(value, from, to, result);
}

int acedSetStatusBarProgressMeter(const char *label, int minimum, int maximum) {
  // The progress calls report a missing session as -1, not as RTERROR.
  if (g_session == nullptr) return -1;
  return g_session->progress().start(label ? label : "", minimum, maximum);
}

int acedSetStatusBarProgressMeterPos(int position) {
  return g_session != nullptr ? g_session->progress().pos(position) : -1;
}

void acedRestoreStatusBar() {
  if (g_session != nullptr) g_session->progress().restore();
}

int acedCommandS(const char *const *tokens, int count) {
  host::Editor *ed = editor();
  if (ed == nullptr || tokens == nullptr || count <= 0) return host::RTERROR;
  std::vector<std::string> list;
  // A null token becomes an empty one instead of being skipped, so the answers after it keep their
  // places.
  for (int i = 0; i < count; ++i) list.emplace_back(tokens[i] ? tokens[i] : "");
  return ed->command(list);
}

} // extern "C"
