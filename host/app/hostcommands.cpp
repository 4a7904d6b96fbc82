// Registration of the host's own command group.
#include "host/app/hostcommands.h"

namespace host {

void registerHostCommands(Session &session) {
  registerFileCommands(session);
  registerViewCommands(session);
  registerDrawCommands(session);
  registerEditCommands(session);
  registerTransformCommands(session);
  registerTrimCommands(session);
  registerChangeCommand(session);
  registerSetvarCommand(session);
}

} // namespace host
