// Text typed into the host's command line, ended by a blank.
#include "plugin/commands/commandline.h"

#include "host/app/typeahead.h"

void SendCommandLine(const char *text) {
  acedTypeAhead(text != nullptr ? text : "");
  acedTypeAhead(" ");
}
