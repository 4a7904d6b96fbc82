// The session: its parts, the command-line output and the script loop.
#include "host/app/session.h"

#include <algorithm>

#include "host/app/commands.h"
#include "host/app/facade.h"
#include "host/app/help.h"
#include "host/app/hostcommands.h"
#include "host/app/lisp.h"
#include "host/app/modules.h"
#include "host/app/services.h"
#include "host/ui/boxes.h"
#include "host/ui/dialogs.h"
#include "host/ui/progress.h"

namespace host {

// Assembles the parts of a running host, feeds it commands from the answer source and takes it
// down in order. runScript pulls tokens and hands each non-empty one other than ^C to runToken,
// which calls a LISP-style function or the command stack. Output passes through print, and editor
// reactors hear of function calls and of the quit through notifyEditor. Construction makes the
// session the one modules talk to, and destruction gives that place back.
Session::Session(AnswerSource &answers, OutputSink out, SessionOptions options)
    : answers_(answers), out_(std::move(out)), options_(std::move(options)) {
  commands_ = std::make_unique<CommandStack>(*this);
  services_ = std::make_unique<ServiceDictionary>();
  classes_ = std::make_unique<ClassRegistry>();
  lisp_ = std::make_unique<LispFunctions>();
  help_ = std::make_unique<Help>(options_.headless);
  progress_ = std::make_unique<ProgressMeter>(options_.progressTerminal);
  // Boxes and dialogs get the session's own answer stack, not the source passed in, so they read
  // the same answers as the prompts.
  boxes_ = std::make_unique<Boxes>(answers_);
  dialogs_ = std::make_unique<DialogRuntime>(answers_);
  modules_ = std::make_unique<ModuleLoader>(*this);
  docs_ = std::make_unique<DocumentManager>(*this);
  // Runs after the parts exist, because it is given the whole session.
  registerHostCommands(*this);
  // The newest session is the one modules talk to.
  previousFacade_ = facadeSession();
  bindFacade(this);
}

Session::~Session() {
  shutdown();
  // Restores the earlier session only if this one is still bound; a newer session keeps its place.
  if (facadeSession() == this) bindFacade(previousFacade_);
}

void Session::shutdown() {
  if (shutDown_) return;
  // Set before anything is notified, so a call to shutdown from a handler returns at once.
  shutDown_ = true;
  notifyEditor([](EditorReactor &r) { r.beginQuit(); });
  modules_->broadcast(kPreQuitMsg, nullptr);
  while (docs_->documentCount() > 0) docs_->closeDocument(*docs_->document(docs_->documentCount() - 1));
  // Comes last because closing a document still sends messages to the modules.
  modules_->unloadAll();
}

void Session::print(std::string_view text) {
  transcript_.append(text);
  // The sink may be empty; the transcript has the text either way.
  if (out_) out_(text);
}

void Session::addEditorReactor(EditorReactor *r) {
  // A null or already listed reactor is ignored, so nobody is notified twice.
  if (r != nullptr && std::find(editorReactors_.begin(), editorReactors_.end(), r) == editorReactors_.end())
    editorReactors_.push_back(r);
}

void Session::removeEditorReactor(EditorReactor *r) {
  // Blanks the slot instead of erasing it, so indexes stay valid for a walk in progress; the next
  // sweep in notifyEditor drops it.
  std::replace(editorReactors_.begin(), editorReactors_.end(), r, static_cast<EditorReactor *>(nullptr));
}

void Session::notifyEditor(const std::function<void(EditorReactor &)> &f) {
  // Removals during the walk leave a null slot, swept afterwards.
  for (size_t i = 0; i < editorReactors_.size(); ++i)
    if (editorReactors_[i] != nullptr) f(*editorReactors_[i]);
  std::erase(editorReactors_, nullptr);
}

int Session::runScript() {
  while (!quit_) {
    // With echo on, runToken prints the prompt and token together, so the prompt is printed here
    // only for typed input.
    if (!options_.echoAnswers) print("Command: ");
    std::optional<std::string> token = answers_.nextToken();
    if (!token) {
      if (!options_.echoAnswers) print("\n");
      return RTNORM;
    }
    if (token->empty() || *token == "^C") continue; // Enter or Esc at the command prompt
    // A cancelled command (Escape, or the script ended inside it) is not a
    // failure; the script goes on or ends.
    const int status = runToken(*token);
    // A real failure ends the script; the remaining tokens are not read.
    if (status != RTNORM && status != RTCAN) return RTERROR;
  }
  return RTNORM;
}

int Session::runToken(const std::string &token) {
  if (token.size() >= 2 && token.front() == '(' && token.back() == ')') {
    // Strips the parentheses: "(foo)" looks up foo, while the reactors below get the token with
    // them.
    const std::string name = token.substr(1, token.size() - 2);
    if (options_.echoAnswers) print("Command: " + token + "\n");
    notifyEditor([&](EditorReactor &r) { r.lispWillStart(token); });
    const int status = lisp_->call(name, [&](Module *m) {
      // A function without a module behind it has nobody to receive the invoke message.
      if (m == nullptr) return RTERROR;
      modules_->send(*m, kInvkSubrMsg, nullptr);
      return RTNORM;
    });
    // Sent before the status is checked, so each lispWillStart is matched even when the call
    // fails.
    notifyEditor([](EditorReactor &r) { r.lispEnded(); });
    if (status != RTNORM) {
      print("; error: no function definition: " + name + "\n");
      return RTERROR;
    }
    print(lisp_->result().text() + "\n");
    return RTNORM;
  }
  if (options_.echoAnswers) print("Command: " + token + "\n");
  return commands_->run(token);
}

} // namespace host
