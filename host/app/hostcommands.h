// The host's own commands (group "ACAD"): files, views, drawing, images,
// erase, explode, rotate, scale and undo, each prompting through the current document's
// editor so that a script answers it as a user would.
#pragma once

namespace host {

class Session;

inline constexpr const char *kHostCommandGroup = "ACAD";

void registerHostCommands(Session &session);

} // namespace host

namespace host {

// Each file of commands adds its own.
void registerFileCommands(Session &session);
void registerViewCommands(Session &session);
void registerDrawCommands(Session &session);
void registerEditCommands(Session &session);
void registerTransformCommands(Session &session);
void registerTrimCommands(Session &session);
void registerChangeCommand(Session &session);
void registerSetvarCommand(Session &session);

} // namespace host
