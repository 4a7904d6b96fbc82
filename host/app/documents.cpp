// Documents and the document manager: creation, activation, locks, close.
#include <algorithm>
#include <filesystem>

#include "host/app/docfiles.h"
#include "host/input/selection.h"
#include "host/app/modules.h"
#include "host/app/session.h"
#include "host/db/database.h"
#include "host/input/editor.h"

namespace host {

// Counts the drawing's changes so the document knows it is modified.
class Document::ChangeCounter : public DatabaseReactor {
public:
  // Holds a reference to the document's own counter, so the document has to outlive this object.
  explicit ChangeCounter(unsigned long &changes) : changes_(changes) {}
  void objectAppended(const Database &, const DbObject &) override { ++changes_; }
  void objectUnappended(const Database &, const DbObject &) override { ++changes_; }
  void objectModified(const Database &, const DbObject &) override { ++changes_; }
  // The flag is not looked at: an erase notice counts as a change whichever way it goes.
  void objectErased(const Database &, const DbObject &, bool) override { ++changes_; }

private:
  unsigned long &changes_;
};

// The database must be in place before the body runs, because the editor's providers and the name
// variables are built on it.
Document::Document(Session &session, std::unique_ptr<Database> db, std::string fileName, std::string title)
    : session_(session), db_(std::move(db)), fileName_(std::move(fileName)), title_(std::move(title)) {
  counter_ = std::make_unique<ChangeCounter>(changes_);
  db_->addReactor(counter_.get());
  editor_ = makeDocumentEditor(*this, &ucs_, &selection_);
  setDrawingNameVariables(*this);
}

// The editor goes first because it points at the providers. The counter is then taken off the
// database while both still exist, so the database keeps no pointer to a destroyed reactor.
Document::~Document() {
  editor_.reset();
  db_->removeReactor(counter_.get());
}

DocumentManager::DocumentManager(Session &session) : session_(session) {}

DocumentManager::~DocumentManager() = default;

// Null for an index out of range, negative ones included.
Document *DocumentManager::document(int i) const {
  return i >= 0 && i < documentCount() ? docs_[static_cast<size_t>(i)].get() : nullptr;
}

// Walks by index and reads the size again at each step, because a callback may add a reactor and
// the growing vector would invalidate iterators. One added this way still hears the current event.
// Emptied slots are dropped after the loop.
void DocumentManager::notify(const std::function<void(DocManagerReactor &)> &f) {
  for (size_t i = 0; i < reactors_.size(); ++i)
    if (reactors_[i] != nullptr) f(*reactors_[i]);
  std::erase(reactors_, nullptr);
}

// Null and a reactor already in the list are ignored, so registering twice does not double the
// notices.
void DocumentManager::addReactor(DocManagerReactor *r) {
  if (r != nullptr && std::find(reactors_.begin(), reactors_.end(), r) == reactors_.end()) reactors_.push_back(r);
}

void DocumentManager::removeReactor(DocManagerReactor *r) {
  // The slot is emptied, not erased, so that a reactor removing itself from within a notice does
  // not shift the others under the running loop.
  std::replace(reactors_.begin(), reactors_.end(), r, static_cast<DocManagerReactor *>(nullptr));
}

// During documentToBeDeactivated the old document is still current; by documentToBeActivated the
// new one already is. Activating the current document again sends nothing.
void DocumentManager::activate(Document *doc) {
  Document *old = current_;
  if (old == doc) return;
  if (old != nullptr) notify([&](DocManagerReactor &r) { r.documentToBeDeactivated(*old); });
  current_ = doc;
  if (doc != nullptr) {
    notify([&](DocManagerReactor &r) { r.documentToBeActivated(*doc); });
    notify([&](DocManagerReactor &r) { r.documentBecameCurrent(*doc); });
  }
}

Document &DocumentManager::adopt(std::unique_ptr<Document> doc) {
  // Taken before the pointer is moved into the list; the document itself stays at the same
  // address.
  Document &d = *doc;
  docs_.push_back(std::move(doc));
  notify([&](DocManagerReactor &r) { r.documentCreated(d); });
  // With activation disabled a new document stays in the background, unless there is no current
  // one to keep.
  if (activationEnabled_ || current_ == nullptr) activate(&d);
  session_.modules().broadcast(kLoadDwgMsg, &d);
  return d;
}

Document &DocumentManager::newDocument() {
  // The number goes up at each call, so closing a drawing does not free its title. The empty file
  // name passed below is what saveDocument tests for.
  const std::string title = "Drawing" + std::to_string(++untitled_) + ".dxf";
  return adopt(std::unique_ptr<Document>(new Document(session_, std::make_unique<Database>(), "", title)));
}

Document *DocumentManager::openDocument(const std::string &path, std::string *error) {
  session_.notifyEditor([&](EditorReactor &r) { r.beginOpen(path); });
  std::vector<std::string> warnings;
  std::unique_ptr<Database> db = readDrawing(path, error, &warnings);
  // Printed before the null check, so the warnings show even when the drawing could not be read.
  for (const std::string &w : warnings) session_.print(w + "\n");
  if (!db) return nullptr;
  std::error_code ec;
  // The full path is kept so that a later save does not depend on the working directory: from
  // /work, a/../b.dxf becomes /work/b.dxf.
  const std::string full = std::filesystem::absolute(path, ec).lexically_normal().string();
  const std::string title = std::filesystem::path(path).filename().string();
  Document &d = adopt(std::unique_ptr<Document>(new Document(session_, std::move(db), full, title)));
  session_.notifyEditor([&](EditorReactor &r) { r.endOpen(d.database(), full); });
  return &d;
}

void DocumentManager::closeDocument(Document &doc) {
  auto it = std::find_if(docs_.begin(), docs_.end(), [&](const auto &p) { return p.get() == &doc; });
  if (it == docs_.end()) return;
  // Reactors and modules are told while the document is still in the list and intact, so they can
  // still read its database.
  session_.notifyEditor([&](EditorReactor &r) { r.beginClose(doc.database()); });
  notify([&](DocManagerReactor &r) { r.documentToBeDestroyed(doc); });
  session_.modules().broadcast(kUnloadDwgMsg, &doc);
  // Holds the document until this function returns; erasing the list entry alone would destroy it
  // before the next one is activated.
  std::unique_ptr<Document> gone = std::move(*it);
  docs_.erase(it);
  if (current_ == &doc) {
    // Cleared first, so that activate sends no deactivation notice for the document that is
    // leaving.
    current_ = nullptr;
    // The last in the list takes over, even while activation is disabled.
    if (!docs_.empty()) activate(docs_.back().get());
  }
}

bool DocumentManager::setCurDocument(Document &doc) {
  // While activation is disabled a switch is refused, but asking for the document that is already
  // current still succeeds.
  if (!activationEnabled_ && current_ != &doc) return false;
  if (std::none_of(docs_.begin(), docs_.end(), [&](const auto &p) { return p.get() == &doc; })) return false;
  activate(&doc);
  return true;
}

void DocumentManager::disableDocumentActivation() {
  // A switch, not a count: one enable ends any number of disables, and repeated calls send no
  // notice.
  if (!activationEnabled_) return;
  activationEnabled_ = false;
  notify([](DocManagerReactor &r) { r.documentActivationModified(false); });
}

void DocumentManager::enableDocumentActivation() {
  if (activationEnabled_) return;
  activationEnabled_ = true;
  notify([](DocManagerReactor &r) { r.documentActivationModified(true); });
}

// Locks nest and the newest sets the mode. Each call needs its own unlockDocument, as
// CommandStack::invoke does around a command.
int DocumentManager::lockDocument(Document &doc, LockMode mode, const std::string &globalCommandName) {
  const LockMode previous = doc.lockMode_;
  doc.lockStack_.push_back(mode);
  doc.lockMode_ = mode;
  notify([&](DocManagerReactor &r) { r.documentLockModeChanged(doc, previous, mode, globalCommandName); });
  return RTNORM;
}

int DocumentManager::unlockDocument(Document &doc) {
  if (doc.lockStack_.empty()) return RTERROR;
  const LockMode previous = doc.lockMode_;
  doc.lockStack_.pop_back();
  // Goes back to the mode below: AutoWrite, then a second lock, then one unlock leaves AutoWrite;
  // the next unlock gives None.
  doc.lockMode_ = doc.lockStack_.empty() ? LockMode::None : doc.lockStack_.back();
  const LockMode now = doc.lockMode_;
  notify([&](DocManagerReactor &r) { r.documentLockModeChanged(doc, previous, now, {}); });
  return RTNORM;
}

bool DocumentManager::saveDocument(Document &doc, const std::string &path, std::string *error) {
  // An empty path means the document's own file, which a new drawing does not have until its first
  // save.
  const std::string target = path.empty() ? doc.fileName_ : path;
  if (target.empty()) {
    if (error) *error = doc.title_ + ": the drawing has no file name yet";
    return false;
  }
  // Modules and reactors are told before the write, so what they put into the drawing now gets
  // into the file.
  session_.modules().broadcast(kSaveMsg, &doc);
  session_.notifyEditor([&](EditorReactor &r) { r.beginSave(doc.database(), target); });
  if (!writeDrawing(doc.database(), target, error)) {
    // On failure the file name, title and saved change count stay as they were, so the document
    // does not pass for saved.
    session_.notifyEditor([&](EditorReactor &r) { r.abortSave(doc.database()); });
    return false;
  }
  std::error_code ec;
  // Saving under another path makes that file the document's own from here on. The name variables
  // follow at once, before saveComplete is sent.
  doc.fileName_ = std::filesystem::absolute(target, ec).lexically_normal().string();
  doc.title_ = std::filesystem::path(target).filename().string();
  setDrawingNameVariables(doc);
  session_.notifyEditor([&](EditorReactor &r) { r.saveComplete(doc.database(), doc.fileName_); });
  // What the reactors keep in the drawing only while it is written (added at
  // beginSave, taken out at saveComplete) is no change of the drawing.
  doc.savedChanges_ = doc.changes_;
  return true;
}

} // namespace host
