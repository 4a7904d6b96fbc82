// Loading plug-in modules and sending them their life-cycle messages.
#include "host/app/modules.h"

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "host/app/lisp.h"
#include "host/app/session.h"

namespace host {

// Loads plug-in libraries, passes them messages and unloads them, with order_ owning the modules
// in load order. load and loadLinked both end in adopt, which records the module and sends its
// first messages. Messages pass through send, which logs them and tracks the running module.
// Destroying the loader unloads whatever is left.
ModuleLoader::~ModuleLoader() { unloadAll(); }

Module *ModuleLoader::load(const std::string &path, std::string *error) {
  std::error_code ec;
  // An absolute path keeps dlopen from searching the library path for a
  // name; a file that is not there is named as such, not as a dlopen fault.
  const std::filesystem::path abs = std::filesystem::absolute(path, ec);
  if (path.empty() || ec || !std::filesystem::is_regular_file(abs, ec)) {
    if (error) *error = path + ": no such module file";
    return nullptr;
  }
  // path_ holds the absolute path, so a relative name for a file loaded earlier from the same
  // folder is recognised.
  if (find(abs.string()) != nullptr) {
    if (error) *error = path + ": module already loaded";
    return nullptr;
  }
  // RTLD_NOW makes unresolved functions fail here rather than at a later call; RTLD_LOCAL keeps
  // the module's symbols out of libraries loaded afterwards.
  void *handle = dlopen(abs.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char *why = dlerror();
    if (error) *error = path + ": cannot load module: " + (why ? why : "unknown error");
    return nullptr;
  }
  auto entry = reinterpret_cast<EntryPoint>(dlsym(handle, "acrxEntryPoint"));
  if (entry == nullptr) {
    dlclose(handle);
    if (error) *error = path + ": not a module: it has no entry point acrxEntryPoint";
    return nullptr;
  }
  auto m = std::make_unique<Module>();
  m->path_ = abs.string();
  m->name_ = abs.filename().string();
  m->handle_ = handle;
  m->entry_ = entry;
  return adopt(std::move(m));
}

Module *ModuleLoader::loadLinked(const std::string &name, EntryPoint entry, std::string *error) {
  if (entry == nullptr || name.empty() || find(name) != nullptr) {
    if (error) *error = name + ": cannot load module";
    return nullptr;
  }
  auto m = std::make_unique<Module>();
  m->path_ = name;
  m->name_ = name;
  m->entry_ = entry;
  return adopt(std::move(m));
}

Module *ModuleLoader::adopt(std::unique_ptr<Module> owned) {
  Module *m = owned.get();
  // Listed before init goes out, so find and modules already see the module while its entry point
  // runs.
  order_.push_back(std::move(owned));
  send(*m, kInitAppMsg, m);
  DocumentManager &docs = session_.documents();
  for (int i = 0; i < docs.documentCount(); ++i) send(*m, kLoadDwgMsg, docs.document(i));
  return m;
}

bool ModuleLoader::loaded(const Module *m) const {
  return std::any_of(order_.begin(), order_.end(), [&](const auto &p) { return p.get() == m; });
}

std::vector<Module *> ModuleLoader::modules() const {
  std::vector<Module *> out;
  for (const auto &m : order_) out.push_back(m.get());
  return out;
}

int ModuleLoader::send(Module &m, int message, void *packet) {
  log_.push_back(m.name_ + ":" + std::to_string(message));
  // An entry point may cause another message to be sent; saving the outer module lets current()
  // name it again afterwards.
  Module *outer = current_;
  current_ = &m;
  int result = m.entry_(message, packet);
  current_ = outer;
  return result;
}

void ModuleLoader::broadcast(int message, void *packet) {
  // A copy: a module may be unloaded by a message it receives.
  for (Module *m : modules())
    if (loaded(m)) send(*m, message, packet);
}

bool ModuleLoader::unload(Module &m) {
  if (!m.unlocked) return false;
  send(m, kUnloadAppMsg, &m);
  // Functions bound by the module may hold code from its library, so they are destroyed while it
  // is still mapped.
  session_.functions().removeModule(&m);
  // Copied out because the erase below destroys m, and the library must be closed after that; a
  // linked-in module has a null handle.
  void *handle = m.handle_;
  std::erase_if(order_, [&](const auto &p) { return p.get() == &m; });
  if (handle != nullptr) dlclose(handle);
  return true;
}

void ModuleLoader::unloadAll() {
  // Goes from the last loaded module to the first. Setting unlocked keeps unload from refusing,
  // which would leave the list unchanged and this loop running forever.
  while (!order_.empty()) {
    Module &m = *order_.back();
    m.unlocked = true;
    unload(m);
  }
}

Module *ModuleLoader::find(const std::string &nameOrPath) const {
  for (const auto &m : order_)
    if (m->path_ == nameOrPath || m->name_ == nameOrPath) return m.get();
  return nullptr;
}

} // namespace host
