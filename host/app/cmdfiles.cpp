// OPEN, NEW, SAVE, SAVEAS, QSAVE, CLOSE, QUIT.
#include "host/app/commands.h"
#include "host/app/cmdsupport.h"
#include "host/app/hostcommands.h"
#include "host/app/session.h"
#include "host/input/editor.h"

namespace host {

namespace {

// The editor to prompt with: the current document's; commands that work
// without a document (OPEN, NEW) have none to ask through when none is open,
// so they read the answers directly.
int askFileName(Session &session, const std::string &prompt, std::string *out) {
  // With a document open its editor does the prompting, and its return code goes straight to the
  // caller.
  if (Document *doc = session.documents().curDocument())
    return doc->editor().getString(true, prompt, out);
  // Without an editor the prompt, the answer and the line end are printed by hand, so that the
  // transcript still shows the exchange.
  session.print(prompt);
  std::optional<std::string> token = session.answers().nextToken();
  // Running out of answers counts as a cancel, just like an explicit ^C.
  if (!token || *token == "^C") return RTCAN;
  session.print(*token + "\n");
  *out = *token;
  return RTNORM;
}

int openCommand(Session &session) {
  std::string name;
  const int r = askFileName(session, "Enter name of drawing to open: ", &name);
  if (r != RTNORM) return r;
  // Enter offers no default here, so an empty name cancels quietly instead of reporting an error.
  if (name.empty()) return RTCAN;
  std::string error;
  if (session.documents().openDocument(name, &error) == nullptr) {
    session.print(error + "\n");
    return RTERROR;
  }
  return RTNORM;
}

// Skips commandDocument on purpose of its job: it has to work when no drawing is open.
int newCommand(Session &session) {
  session.documents().newDocument();
  return RTNORM;
}

// Serves SAVE, SAVEAS and the first QSAVE of an unnamed drawing. The prompt shows the file name,
// or the title if there is none, but only a file name is usable as the default: Enter keeps
// "plan.dwg", whereas Enter on a mere title is refused with RTERROR.
int saveAs(Session &session, Document &doc) {
  std::string name;
  const std::string shown = doc.fileName().empty() ? doc.title() : doc.fileName();
  const int r = doc.editor().getString(true, "Save drawing as <" + shown + ">: ", &name);
  if (r != RTNORM) return r;
  if (name.empty()) {
    if (doc.fileName().empty()) {
      session.print("The drawing has no file name yet; name one.\n");
      return RTERROR;
    }
    name = doc.fileName();
  }
  std::string error;
  if (!session.documents().saveDocument(doc, name, &error)) {
    session.print(error + "\n");
    return RTERROR;
  }
  return RTNORM;
}

int qsave(Session &session) {
  Document *doc = commandDocument(session);
  if (doc == nullptr) return RTERROR;
  // A drawing without a file name has to ask for one, so QSAVE prompts in this case only.
  if (doc->fileName().empty()) return saveAs(session, *doc);
  std::string error;
  // No name is passed, as the document is known to have one at this point.
  if (!session.documents().saveDocument(*doc, {}, &error)) {
    session.print(error + "\n");
    return RTERROR;
  }
  return RTNORM;
}

int closeCommand(Session &session) {
  Document *doc = commandDocument(session);
  if (doc == nullptr) return RTERROR;
  // Headless there is no one to ask whether to save: unsaved changes go,
  // and the transcript says so.
  if (doc->isModified()) session.print("Changes to " + doc->title() + " discarded.\n");
  // Comes last because the message above still needs the document's title and state; doc must not
  // be used after this.
  session.documents().closeDocument(*doc);
  return RTNORM;
}

} // namespace

void registerFileCommands(Session &session) {
  CommandStack &cs = session.commands();
  Session *s = &session;
  cs.addCommand(kHostCommandGroup, "OPEN", "OPEN", ACRX_CMD_MODAL, [s] { return openCommand(*s); });
  cs.addCommand(kHostCommandGroup, "NEW", "NEW", ACRX_CMD_MODAL, [s] { return newCommand(*s); });
  // Both SAVE and SAVEAS run this, so SAVE prompts even when the drawing already has a name.
  auto saveAsCmd = [s] {
    Document *doc = commandDocument(*s);
    return doc == nullptr ? RTERROR : saveAs(*s, *doc);
  };
  cs.addCommand(kHostCommandGroup, "SAVE", "SAVE", ACRX_CMD_MODAL, saveAsCmd);
  cs.addCommand(kHostCommandGroup, "SAVEAS", "SAVEAS", ACRX_CMD_MODAL, saveAsCmd);
  cs.addCommand(kHostCommandGroup, "QSAVE", "QSAVE", ACRX_CMD_MODAL, [s] { return qsave(*s); });
  cs.addCommand(kHostCommandGroup, "CLOSE", "CLOSE", ACRX_CMD_MODAL, [s] { return closeCommand(*s); });
  // Works without an open drawing: it only files the request with the session and returns
  // normally.
  cs.addCommand(kHostCommandGroup, "QUIT", "QUIT", ACRX_CMD_MODAL, [s] {
    s->requestQuit();
    return RTNORM;
  });
  cs.addCommand(kHostCommandGroup, "EXIT", "EXIT", ACRX_CMD_MODAL, [s] {
    s->requestQuit();
    return RTNORM;
  });
}

} // namespace host
