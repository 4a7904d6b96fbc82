// Loading plug-in modules and sending them their life-cycle messages.
#include "host/app/modules.h"

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "host/app/lisp.h"
#include "host/app/session.h"

namespace host {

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
  if (Module *m = find(abs.string())) {
    if (error) *error = path + ": module already loaded";
    (void)m;
    return nullptr;
  }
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
  auto *m = new Module;
  m->path_ = abs.string();
  m->name_ = abs.filename().string();
  m->handle_ = handle;
  m->entry_ = entry;
  return adopt(m, error);
}

Module *ModuleLoader::loadLinked(const std::string &name, EntryPoint entry, std::string *error) {
  if (entry == nullptr || name.empty() || find(name) != nullptr) {
    if (error) *error = name + ": cannot load module";
    return nullptr;
  }
  auto *m = new Module;
  m->path_ = name;
  m->name_ = name;
  m->entry_ = entry;
  return adopt(m, error);
}

Module *ModuleLoader::adopt(Module *m, std::string *) {
  order_.push_back(m);
  send(*m, kInitAppMsg, m);
  DocumentManager &docs = session_.documents();
  for (int i = 0; i < docs.documentCount(); ++i) send(*m, kLoadDwgMsg, docs.document(i));
  return m;
}

int ModuleLoader::send(Module &m, int message, void *packet) {
  log_.push_back(m.name_ + ":" + std::to_string(message));
  Module *outer = current_;
  current_ = &m;
  int result = m.entry_(message, packet);
  current_ = outer;
  return result;
}

void ModuleLoader::broadcast(int message, void *packet) {
  // A copy: a module may be unloaded by a message it receives.
  const std::vector<Module *> now = order_;
  for (Module *m : now)
    if (std::find(order_.begin(), order_.end(), m) != order_.end()) send(*m, message, packet);
}

bool ModuleLoader::unload(Module &m) {
  if (!m.unlocked) return false;
  send(m, kUnloadAppMsg, &m);
  session_.functions().removeModule(&m);
  std::erase(order_, &m);
  if (m.handle_ != nullptr) dlclose(m.handle_);
  delete &m;
  return true;
}

void ModuleLoader::unloadAll() {
  while (!order_.empty()) {
    Module *m = order_.back();
    m->unlocked = true;
    unload(*m);
  }
}

Module *ModuleLoader::find(const std::string &nameOrPath) const {
  for (Module *m : order_)
    if (m->path_ == nameOrPath || m->name_ == nameOrPath) return m;
  return nullptr;
}

} // namespace host
