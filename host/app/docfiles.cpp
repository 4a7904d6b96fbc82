// The document's drawing file, editor and name variables.
#include "host/app/docfiles.h"

#include <filesystem>

#include "host/app/commands.h"
#include "host/app/docselect.h"
#include "host/app/session.h"
#include "host/db/database.h"
#include "host/db/dictionary.h"
#include "host/db/imagedef.h"
#include "host/db/pixels.h"
#include "host/dxf/dxf.h"
#include "host/input/editor.h"
#include "host/render/imagefile.h"

namespace host {

namespace {

// Where an image definition's file is: where it was last found, then its
// name beside the drawing, then the name as given.
std::vector<std::filesystem::path> imageCandidates(const ImageDef &def, const std::string &drawing) {
  namespace fs = std::filesystem;
  // Order matters, as the caller stops at the first file it can read. For drawing /work/plan.dxf
  // and source img/a.png the list is the active file if set, /work/img/a.png, then img/a.png,
  // which resolves against the working directory.
  std::vector<fs::path> out;
  if (!def.activeFile.empty()) out.emplace_back(def.activeFile);
  if (!def.sourceFile.empty()) {
    const fs::path source(def.sourceFile);
    if (source.is_relative()) out.push_back(fs::path(drawing).parent_path() / source);
    out.push_back(source);
  }
  return out;
}

// Loads the pixels of every image definition of a drawing just read, so that
// its images show; a file that cannot be read leaves its definition unloaded
// and says why.
void loadImageDefinitions(Database &db, const std::string &drawing, std::vector<std::string> *warnings) {
  ObjectId dictId;
  if (db.imageDictionary(&dictId, false) != Es::Ok) return;
  // The ids are collected first, so the dictionary is no longer held open when the definitions are
  // opened for writing.
  std::vector<ObjectId> defs;
  if (auto dict = db.open<Dictionary>(dictId, OpenMode::ForRead))
    for (const auto &entry : dict->entries()) defs.push_back(entry.second);
  // Loading pixels is not an edit the user could undo. The loop below has no return, so control
  // reaches the call that turns recording on again.
  db.setUndoRecording(false);
  for (ObjectId id : defs) {
    auto def = db.open<ImageDef>(id, OpenMode::ForWrite);
    if (!def) continue;
    // This text stands when there is no candidate at all. The reader gets the same string for its
    // own reason, and success clears it, so text left after the loop means that no file could be
    // read.
    std::string error = drawing + ": image definition without a file";
    for (const std::filesystem::path &candidate : imageCandidates(*def, drawing)) {
      // A fresh buffer for each candidate keeps a failed read from leaving anything behind for the
      // next one.
      auto pixels = std::make_shared<PixelBuffer>();
      ImageFileInfo info;
      if (!readImageFile(candidate.string(), pixels.get(), &info, &error)) continue;
      // The size is read before the call that moves the buffer away; in one argument list the move
      // could come first and leave a null pointer.
      const int w = pixels->width(), h = pixels->height();
      // Remembering the file that worked puts it first in the candidate list next time.
      def->activeFile = candidate.string();
      def->setPixels(std::move(pixels), w, h);
      error.clear();
      break;
    }
    if (!error.empty() && warnings) warnings->push_back(error + " (the image is not shown)");
  }
  db.setUndoRecording(true);
}

} // namespace

std::unique_ptr<Database> readDrawing(const std::string &path, std::string *error,
                                      std::vector<std::string> *warnings) {
  dxf::ReadResult result = dxf::readDxfFile(path);
  // This replaces the caller's list, so it must come before the image step, which appends to it.
  if (warnings) *warnings = std::move(result.warnings);
  if (!result.db && error) *error = result.error.empty() ? path + ": cannot read the drawing" : result.error;
  if (result.db) loadImageDefinitions(*result.db, path, warnings);
  // The database is a member of result, not a local variable, so the return needs an explicit
  // move.
  return std::move(result.db);
}

bool writeDrawing(const Database &db, const std::string &path, std::string *error) {
  return dxf::saveDxfFile(db, path, error);
}

namespace {

// The editor's UCS is the database's: UCSORG, UCSXDIR, UCSYDIR.
class DatabaseUcs : public UcsProvider {
public:
  explicit DatabaseUcs(const Database &db) : db_(db) {}
  // Read from the variables at each call, so a changed UCS takes effect at the next question. A
  // variable the drawing lacks leaves the default of Ucs in place.
  Ucs currentUcs() const override {
    Ucs ucs;
    const SysVars &v = db_.sysVars();
    if (v.has("UCSORG")) ucs.origin = v.getPoint("UCSORG");
    if (v.has("UCSXDIR")) {
      const Point3d x = v.getPoint("UCSXDIR");
      ucs.xAxis = {x.x, x.y, x.z};
    }
    if (v.has("UCSYDIR")) {
      const Point3d y = v.getPoint("UCSYDIR");
      ucs.yAxis = {y.x, y.y, y.z};
    }
    return ucs;
  }

private:
  const Database &db_;
};

} // namespace

// The editor gets plain pointers to the two providers, while the caller owns them through *ucs and
// *selection. They must therefore outlive the editor, which is why the Document destructor drops
// the editor first.
std::unique_ptr<Editor> makeDocumentEditor(Document &doc, std::unique_ptr<UcsProvider> *ucs,
                                           std::unique_ptr<SelectionProvider> *selection) {
  Session &session = doc.session();
  *ucs = std::make_unique<DatabaseUcs>(doc.database());
  *selection = std::make_unique<DocumentSelection>(doc.database());
  auto editor = std::make_unique<Editor>(session.answers());
  editor->setUcsProvider(ucs->get());
  editor->setSelectionProvider(selection->get());
  editor->setPickAperture(pickAperture(doc.database()));
  // The hooks refer to the session itself, not to a local of this function, so they stay valid for
  // as long as the session lives.
  editor->setOutputSink([&session](std::string_view text) { session.print(text); });
  editor->setEchoAnswers(session.options().echoAnswers);
  editor->setTransparentHook([&session](const std::string &name) {
    // Lookup inside a prompt refuses a name without an apostrophe, so ZOOM is passed as 'ZOOM. An
    // empty name goes on as it is and is reported as unknown.
    return session.commands().runTransparent(name.empty() || name.front() == '\'' ? name : "'" + name);
  });
  editor->setCommandHook([&session](const std::vector<std::string> &tokens) {
    return session.commands().runWithArguments(tokens);
  });
  return editor;
}

// Run when a document is made and again after a save, when its name may have changed. A document
// without a file gets an empty prefix.
void setDrawingNameVariables(Document &doc) {
  SysVars &vars = doc.database().sysVars();
  std::string prefix;
  if (!doc.fileName().empty()) {
    prefix = std::filesystem::path(doc.fileName()).parent_path().string();
    // The prefix ends in a slash so that a file name can be put right after it: /work/plan.dxf
    // gives /work/. The root directory already ends in one.
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
  }
  // The file's name is not a change to the drawing: nothing to undo.
  doc.database().setUndoRecording(false);
  if (vars.has("DWGNAME")) vars.setInternal("DWGNAME", doc.title());
  if (vars.has("DWGPREFIX")) vars.setInternal("DWGPREFIX", prefix);
  doc.database().setUndoRecording(true);
}

} // namespace host
