// The host's application object and its documents.
// A Session is one running host: the document manager, the command stack,
// the loaded modules, the service dictionary, the class registry, the
// LISP-style functions, the editor reactors and the command-line output.
// A Document owns its drawing Database and its Editor (the input side of the
// command line for that drawing); both live exactly as long as the document.
// Everything runs on one thread; reactors are called in the order they were
// added and may not add or remove reactors while being notified (a removal
// during a notification takes effect after it).
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/app/answerstack.h"
#include "host/core/result.h"

namespace host {

class AnswerSource;   // host/script/answers.h
class Database;       // host/db/database.h
class Editor;         // host/input/editor.h
class UcsProvider;    // host/input/editor.h
class SelectionProvider; // host/input/selection.h
class CommandStack;   // host/app/commands.h
class ModuleLoader;   // host/app/modules.h
class ServiceDictionary; // host/app/services.h
class ClassRegistry;     // host/app/services.h
class LispFunctions;     // host/app/lisp.h
class Help;              // host/app/help.h
class ProgressMeter;     // host/ui/progress.h
class Boxes;             // host/ui/boxes.h
class DialogRuntime;     // host/ui/dialogs.h
class Session;

// Document lock modes; the bit values the plug-in compares against.
enum class LockMode : int {
  None = 0x00,
  AutoWrite = 0x01,
  NotLocked = 0x02,
  Write = 0x04,
  ProtectedAutoWrite = 0x08,
  Read = 0x20,
  ExclusiveWrite = 0x40,
};

// Save format codes a document answers from formatForSave(). The host writes
// DXF of the 2000 format only, so every document answers kSaveFormatR15Dxf.
inline constexpr int kSaveFormatR15Dwg = 12;
inline constexpr int kSaveFormatR15Dxf = 13;

class Document {
public:
  ~Document();
  Document(const Document &) = delete;
  Document &operator=(const Document &) = delete;

  Database &database() { return *db_; }
  Editor &editor() { return *editor_; }
  Session &session() { return session_; }

  // Full path of the drawing file; empty for a drawing never saved.
  const std::string &fileName() const { return fileName_; }
  // The name shown to the user: the file's base name, or "DrawingN.dxf".
  const std::string &title() const { return title_; }
  int formatForSave() const { return kSaveFormatR15Dxf; }
  // The lock the document holds now (None when unlocked).
  LockMode lockMode() const { return lockMode_; }
  // True after a change to the drawing not yet saved.
  bool isModified() const { return changes_ != savedChanges_; }

private:
  friend class DocumentManager;
  Document(Session &session, std::unique_ptr<Database> db, std::string fileName, std::string title);

  Session &session_;
  std::unique_ptr<Database> db_;
  // The editor's views of the drawing: its UCS, and its entities for picks.
  std::unique_ptr<UcsProvider> ucs_;
  std::unique_ptr<SelectionProvider> selection_;
  std::unique_ptr<Editor> editor_;
  std::string fileName_;
  std::string title_;
  LockMode lockMode_ = LockMode::None;
  std::vector<LockMode> lockStack_;
  class ChangeCounter;
  std::unique_ptr<ChangeCounter> counter_;
  unsigned long changes_ = 0;
  unsigned long savedChanges_ = 0;
};

// Document-manager notifications. Every handler has an empty default.
class DocManagerReactor {
public:
  virtual ~DocManagerReactor() = default;
  virtual void documentCreated(Document &) {}
  virtual void documentToBeDestroyed(Document &) {}
  virtual void documentLockModeChanged(Document &, LockMode /*myPrevious*/, LockMode /*myCurrent*/,
                                       const std::string & /*globalCommandName*/) {}
  virtual void documentBecameCurrent(Document &) {}
  virtual void documentToBeActivated(Document &) {}
  virtual void documentToBeDeactivated(Document &) {}
  virtual void documentActivationModified(bool /*enabled*/) {}
};

class DocumentManager {
public:
  explicit DocumentManager(Session &session);
  ~DocumentManager();

  int documentCount() const { return static_cast<int>(docs_.size()); }
  Document *document(int i) const;
  // The document commands work on; null when none is open.
  Document *curDocument() const { return current_; }
  Document *mdiActiveDocument() const { return current_; }

  // A new empty drawing; it becomes current (when activation is enabled).
  Document &newDocument();
  // Reads a DXF drawing; null with *error naming the file and the fault.
  Document *openDocument(const std::string &path, std::string *error);
  // Closes: beginClose to the editor reactors, documentToBeDestroyed, the
  // unload-drawing message to the modules, then the document goes and the
  // next open one (if any) becomes current. Unsaved changes are dropped.
  void closeDocument(Document &doc);
  // Writes the document's drawing to path (its own file when empty): the
  // save message to the modules, beginSave, the DXF written beside the
  // target and renamed over it, then saveComplete (abortSave on failure,
  // with *error naming the file). A successful save makes path the
  // document's file and its changes saved.
  bool saveDocument(Document &doc, const std::string &path, std::string *error);
  // Makes doc current: toBeDeactivated (old), toBeActivated (new),
  // becameCurrent (new). Refused (false) while activation is disabled.
  bool setCurDocument(Document &doc);

  void disableDocumentActivation();
  void enableDocumentActivation();
  bool isDocumentActivationEnabled() const { return activationEnabled_; }

  // Locks are nested: each lock pushes a mode, each unlock pops one, and
  // every change fires documentLockModeChanged. RTNORM, or RTERROR when an
  // unlock has no lock to release.
  int lockDocument(Document &doc, LockMode mode, const std::string &globalCommandName = {});
  int unlockDocument(Document &doc);

  void addReactor(DocManagerReactor *r);
  void removeReactor(DocManagerReactor *r);

private:
  void notify(const std::function<void(DocManagerReactor &)> &f);
  Document &adopt(std::unique_ptr<Document> doc);
  void activate(Document *doc);

  Session &session_;
  std::vector<std::unique_ptr<Document>> docs_;
  Document *current_ = nullptr;
  bool activationEnabled_ = true;
  int untitled_ = 0;
  std::vector<DocManagerReactor *> reactors_;
};

// Command and save notifications of the editor (application wide: they
// follow whichever document runs the command).
class EditorReactor {
public:
  virtual ~EditorReactor() = default;
  virtual void commandWillStart(const std::string & /*globalName*/) {}
  virtual void commandEnded(const std::string & /*globalName*/) {}
  virtual void commandCancelled(const std::string & /*globalName*/) {}
  virtual void commandFailed(const std::string & /*globalName*/) {}
  virtual void lispWillStart(const std::string & /*expression*/) {}
  virtual void lispEnded() {}
  virtual void beginSave(Database &, const std::string & /*intendedName*/) {}
  virtual void saveComplete(Database &, const std::string & /*actualName*/) {}
  virtual void abortSave(Database &) {}
  virtual void beginOpen(const std::string & /*fileName*/) {}
  virtual void endOpen(Database &, const std::string & /*fileName*/) {}
  virtual void beginClose(Database &) {}
  virtual void beginQuit() {}
};

// Where command-line text goes: standard output for the program, a string
// for tests. The session also keeps every line it printed.
using OutputSink = std::function<void(std::string_view)>;

struct SessionOptions {
  // No window and no terminal: help topics are recorded, not opened.
  bool headless = true;
  // The program's own folder (support files, the default plug-in).
  std::string programDir;
  // Scripted answers are echoed after their prompts; a terminal user's
  // typing is already on the screen.
  bool echoAnswers = true;
  // Where the progress meter draws its bar (a terminal), or nowhere.
  std::FILE *progressTerminal = nullptr;
  // Model space's background as 0x00BBGGRR: black, as a screen shows it.
  uint32_t modelBackground = 0;
};

class Session {
public:
  Session(AnswerSource &answers, OutputSink out, SessionOptions options = {});
  ~Session();
  Session(const Session &) = delete;
  Session &operator=(const Session &) = delete;

  // The answers every prompt and dialog reads: the script, or the argument
  // list of a command run from inside a command.
  AnswerStack &answers() { return answers_; }
  const SessionOptions &options() const { return options_; }
  SessionOptions &options() { return options_; }

  DocumentManager &documents() { return *docs_; }
  CommandStack &commands() { return *commands_; }
  ModuleLoader &modules() { return *modules_; }
  ServiceDictionary &services() { return *services_; }
  ClassRegistry &classes() { return *classes_; }
  LispFunctions &functions() { return *lisp_; }
  Help &help() { return *help_; }
  ProgressMeter &progress() { return *progress_; }
  Boxes &boxes() { return *boxes_; }
  // The DCL runtime the modules' dialogs run in.
  DialogRuntime &dialogs() { return *dialogs_; }

  // Command-line output (acutPrintf): to the sink and the transcript.
  void print(std::string_view text);
  const std::string &transcript() const { return transcript_; }

  void addEditorReactor(EditorReactor *r);
  void removeEditorReactor(EditorReactor *r);
  // Calls f on every editor reactor, in the order they were added.
  void notifyEditor(const std::function<void(EditorReactor &)> &f);

  // Reads commands from the answers until they end and runs each: a command
  // name (local, "_"+global, "'"+transparent) or a "(name ...)" function
  // call. RTNORM when the script ran to its end, RTERROR when a command
  // failed or an unknown command was named (the rest is not run).
  int runScript();
  // Runs one command line token as the script would.
  int runToken(const std::string &token);

  // Set by QUIT: the script stops; shutdown() then ends the session.
  bool quitRequested() const { return quit_; }
  void requestQuit() { quit_ = true; }
  // The end of a session: beginQuit, pre-quit to the modules, every document
  // closed, every module unloaded. The destructor does it when not done.
  void shutdown();

private:
  AnswerStack answers_;
  OutputSink out_;
  SessionOptions options_;
  std::string transcript_;
  std::vector<EditorReactor *> editorReactors_;
  bool quit_ = false;
  bool shutDown_ = false;
  Session *previousFacade_ = nullptr;
  std::unique_ptr<CommandStack> commands_;
  std::unique_ptr<ServiceDictionary> services_;
  std::unique_ptr<ClassRegistry> classes_;
  std::unique_ptr<LispFunctions> lisp_;
  std::unique_ptr<Help> help_;
  std::unique_ptr<ProgressMeter> progress_;
  std::unique_ptr<Boxes> boxes_;
  std::unique_ptr<DialogRuntime> dialogs_;
  std::unique_ptr<ModuleLoader> modules_;
  std::unique_ptr<DocumentManager> docs_;
};

} // namespace host
