// SETVAR: a system variable set from the command line (a script turns the
// dialog boxes off with "SETVAR CMDDIA 0"). Enter at the value keeps it.
#include <cerrno>
#include <cstdlib>
#include <string>

#include "host/app/commands.h"
#include "host/app/facade.h"
#include "host/app/hostcommands.h"
#include "host/app/resbuf.h"
#include "host/app/session.h"

namespace host {

namespace {

// Sets a system variable from typed text, letting the variable's present type decide how the text
// is read. setvar fetches the current value first, which both proves that the name exists and
// yields the type, then prompts, converts and stores. parseInt is its strict integer reader and
// accepts a text only if all of it is a number that fits a long.
bool parseInt(const char *text, long *out) {
  char *end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old value would look
  // like a failure.
  errno = 0;
  *out = std::strtol(text, &end, 10);
  // "12" passes; "12a" stops at the a, and an empty text leaves end at its start, so both fail.
  return errno == 0 && end != text && *end == '\0';
}

int setvar(Session &session) {
  char name[256], value[1024];
  if (int r = acedGetString(0, "Enter variable name: ", name, sizeof name); r != RTNORM) return r;
  resbuf current{};
  if (acedGetVar(name, &current) != RTNORM) {
    session.print(std::string("Unknown variable name: ") + name + "\n");
    return RTERROR;
  }
  const bool text = current.restype == RTSTR;
  // The string fetched by acedGetVar belongs to the caller. Only the type is used from here on.
  if (text) std::free(current.resval.rstring);
  const std::string prompt = std::string("Enter new value for ") + name + ": ";
  // A text value may contain spaces, so only Enter ends it; for other types a space ends the input
  // too.
  const int r = acedGetString(text ? 1 : 0, prompt.c_str(), value, sizeof value);
  if (r == RTNONE || (r == RTNORM && value[0] == '\0')) return RTNORM;
  if (r != RTNORM) return r;
  resbuf next{};
  next.restype = current.restype;
  long n = 0;
  if (current.restype == RTSHORT || current.restype == RTLONG) {
    if (!parseInt(value, &n)) {
      session.print("Requires an integer value.\n");
      return RTERROR;
    }
    if (current.restype == RTSHORT) next.resval.rint = static_cast<short>(n);
    else next.resval.rlong = static_cast<std::int32_t>(n);
  } else if (current.restype == RTREAL) {
    char *end = nullptr;
    next.resval.rreal = std::strtod(value, &end);
    // The whole text must be consumed: "2.5" passes, "2.5x" does not.
    if (end == value || *end != '\0') {
      session.print("Requires a number.\n");
      return RTERROR;
    }
  } else if (text) {
    // Borrows the local buffer, which lives past the acedSetVar call and must not be freed.
    next.resval.rstring = value;
  } else {
    session.print(std::string("The variable ") + name + " cannot be set here.\n");
    return RTERROR;
  }
  if (acedSetVar(name, &next) != RTNORM) {
    session.print(std::string("The variable ") + name + " was not changed.\n");
    return RTERROR;
  }
  return RTNORM;
}

} // namespace

void registerSetvarCommand(Session &session) {
  Session *s = &session;
  // The transparent flag lets SETVAR run while another command is active.
  session.commands().addCommand(kHostCommandGroup, "SETVAR", "SETVAR", ACRX_CMD_MODAL | ACRX_CMD_TRANSPARENT,
                                [s] { return setvar(*s); });
}

} // namespace host
