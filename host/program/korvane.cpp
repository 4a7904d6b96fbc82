// The korvane session from its arguments to its exit status.
#include "host/program/korvane.h"

#include <filesystem>
#include <iostream>
#include <memory>

#include "host/app/modules.h"
#include "host/app/session.h"
#include "host/program/options.h"
#include "host/render/render.h"
#include "host/script/script.h"
#include "host/window/host.h"

namespace host {

namespace {

// Answers for a session without a script off a terminal: none at all.
class NoAnswers : public AnswerSource {
public:
  std::optional<std::string> nextToken() override { return std::nullopt; }
  std::optional<std::string> nextDialogAnswer() override { return std::nullopt; }
  int line() const override { return 0; }
};

} // namespace

// Runs in fixed stages: parse, choose where answers come from, find the plug-in, open the drawing,
// load the plug-in, then run the window or the script, and last write the outputs. Each stage
// returns its own exit status on failure, so nothing is written unless the script has succeeded.
int runKorvane(const std::vector<std::string> &args, ProgramStreams io, const std::string &programDir) {
  ProgramOptions o;
  std::string error;
  if (!parseProgramOptions(args, &o, &error)) {
    io.err << error << "\n" << "usage: korvane [DRAWING.dxf] [--script FILE] [--save OUT.dxf] "
           << "[--render OUT.png [--size WxH]] [--plugin PATH]\n";
    return kExitBadInput;
  }
  if (o.help) {
    io.out << kProgramUsage;
    return kExitDone;
  }

  // Every input is read or found before the session starts.
  std::unique_ptr<AnswerSource> answers;
  // Stays null unless windowed, and answers stays null when it is; the session below picks its
  // source by the same flag.
  std::unique_ptr<WindowHost> window;
  const bool windowed = windowWanted(o, io.allowWindow, displayAvailable());
  const bool interactive = o.script.empty() && io.terminal && !windowed;
  if (windowed) {
    window = std::make_unique<WindowHost>();
  } else if (!o.script.empty()) {
    answers = ScriptSource::fromFile(o.script, &error);
    if (!answers) {
      io.err << "korvane: " << error << "\n";
      return kExitBadInput;
    }
  } else if (interactive) {
    answers = std::make_unique<TerminalSource>(io.in, io.out);
  } else {
    answers = std::make_unique<NoAnswers>();
  }
  std::string plugin = o.plugin;
  // Only a plug-in named by option must exist. The default is used if it is a regular file, and an
  // empty programDir turns the lookup off; with ec a failed lookup does not throw.
  if (plugin.empty() && !programDir.empty()) {
    const std::filesystem::path beside = std::filesystem::path(programDir) / kDefaultPlugin;
    std::error_code ec;
    if (std::filesystem::is_regular_file(beside, ec)) plugin = beside.string();
  }

  SessionOptions options;
  options.headless = !interactive && !windowed;
  options.programDir = programDir;
  options.echoAnswers = !interactive && !windowed;
  // Progress goes to stderr, which keeps it out of the command line's output.
  options.progressTerminal = interactive ? stderr : nullptr;
  std::ostream &out = io.out;
  OutputSink sink = [&out](std::string_view text) { out.write(text.data(), static_cast<std::streamsize>(text.size())); };
  // Declared after the answers, window and sink it is given, so it is destroyed before them.
  Session session(windowed ? window->answers() : *answers, windowed ? window->sink() : sink, options);

  if (o.drawing.empty()) {
    session.documents().newDocument();
  } else if (session.documents().openDocument(o.drawing, &error) == nullptr) {
    io.err << "korvane: " << error << "\n";
    return kExitBadInput;
  }
  if (!plugin.empty() && session.modules().load(plugin, &error) == nullptr) {
    io.err << "korvane: " << error << "\n";
    return kExitBadInput;
  }

  if (windowed) {
    window->open(session);
    window->run(session);
    window->close();
    session.shutdown();
    return kExitDone;
  }
  if (session.runScript() != RTNORM) {
    // Flushed first so that the commands' output stands before the error message when both streams
    // go to the same place.
    io.out.flush();
    io.err << "korvane: " << (o.script.empty() ? std::string("input") : o.script) << ": line "
           << session.answers().line() << ": the command failed; nothing was written\n";
    return kExitCommandFailed;
  }

  // Fetched only now because the script may have closed drawings; after closing the last one this
  // is null, and --save or --render then ends with status 3.
  Document *doc = session.documents().curDocument();
  int status = kExitDone;
  if (!o.save.empty()) {
    if (doc == nullptr) {
      io.err << "korvane: " << o.save << ": no drawing is open to save\n";
      status = kExitOutputFailed;
    } else if (!session.documents().saveDocument(*doc, o.save, &error)) {
      io.err << "korvane: " << error << "\n";
      status = kExitOutputFailed;
    }
  }
  // Tried even when saving failed, so one run can report both errors.
  if (!o.render.empty()) {
    if (doc == nullptr) {
      io.err << "korvane: " << o.render << ": no drawing is open to render\n";
      status = kExitOutputFailed;
    } else if (!renderModelSpace(doc->database(), o.render, o.renderOptions, &error)) {
      io.err << "korvane: " << error << "\n";
      status = kExitOutputFailed;
    }
  }
  // Shut down before the flush, so that text printed during shutdown is flushed too.
  session.shutdown();
  io.out.flush();
  return status;
}

} // namespace host
