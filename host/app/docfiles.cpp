// The document's drawing file, editor and name variables.
#include "host/app/docfiles.h"

#include <filesystem>

#include "host/app/commands.h"
#include "host/app/docselect.h"
#include "host/app/session.h"
#include "host/db/database.h"
#include "host/dxf/dxf.h"
#include "host/input/editor.h"

namespace host {

std::unique_ptr<Database> readDrawing(const std::string &path, std::string *error,
                                      std::vector<std::string> *warnings) {
  dxf::ReadResult result = dxf::readDxfFile(path);
  if (warnings) *warnings = std::move(result.warnings);
  if (!result.db && error) *error = result.error.empty() ? path + ": cannot read the drawing" : result.error;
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

std::unique_ptr<Editor> makeDocumentEditor(Document &doc, std::unique_ptr<UcsProvider> *ucs,
                                           std::unique_ptr<SelectionProvider> *selection) {
  Session &session = doc.session();
  *ucs = std::make_unique<DatabaseUcs>(doc.database());
  *selection = std::make_unique<DocumentSelection>(doc.database());
  auto editor = std::make_unique<Editor>(session.answers());
  editor->setUcsProvider(ucs->get());
  editor->setSelectionProvider(selection->get());
  editor->setPickAperture(pickAperture(doc.database()));
  editor->setOutputSink([&session](std::string_view text) { session.print(text); });
  editor->setEchoAnswers(session.options().echoAnswers);
  editor->setTransparentHook([&session](const std::string &name) {
    return session.commands().runTransparent(name.empty() || name.front() == '\'' ? name : "'" + name);
  });
  editor->setCommandHook([&session](const std::vector<std::string> &tokens) {
    return session.commands().runWithArguments(tokens);
  });
  return editor;
}

void setDrawingNameVariables(Document &doc) {
  SysVars &vars = doc.database().sysVars();
  std::string prefix;
  if (!doc.fileName().empty()) {
    prefix = std::filesystem::path(doc.fileName()).parent_path().string();
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
  }
  // The file's name is not a change to the drawing: nothing to undo.
  doc.database().setUndoRecording(false);
  if (vars.has("DWGNAME")) vars.setInternal("DWGNAME", doc.title());
  if (vars.has("DWGPREFIX")) vars.setInternal("DWGPREFIX", prefix);
  doc.database().setUndoRecording(true);
}

} // namespace host
