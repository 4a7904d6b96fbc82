// Service dictionary and class registry.
#include "host/app/services.h"

namespace host {

// Keeps two name-keyed tables: announced services, and classes linked to their parents by name.
// The class table starts with three built-in roots, and newClass accepts only a class whose parent
// is already there, so parents must be registered before children. deleteClass refuses to remove a
// parent still in use, which keeps intact the chains that isDerivedFrom climbs.
bool ServiceDictionary::registerService(const std::string &name) {
  if (name.empty() || services_.count(name) != 0) return false;
  // The serial rises only on success and is not handed back on removal, so a name registered again
  // gets a higher one.
  services_[name] = ++serial_;
  return true;
}

bool ServiceDictionary::isRegistered(const std::string &name) const { return services_.count(name) != 0; }

bool ServiceDictionary::removeService(const std::string &name) { return services_.erase(name) != 0; }

// Names come in the map's sorted order, not in order of registration.
std::vector<std::string> ServiceDictionary::names() const {
  std::vector<std::string> out;
  for (const auto &[name, serial] : services_) out.push_back(name);
  return out;
}

namespace {

// The built-in roots a module's classes derive from; they cannot be deleted.
bool builtIn(const ClassInfo &c) { return c.appName == "*host"; }

// Compares every field of ClassInfo; a field added there has to be added here, or classes that
// differ in it would pass as the same.
bool sameClass(const ClassInfo &a, const ClassInfo &b) {
  return a.name == b.name && a.parent == b.parent && a.dwgVersion == b.dwgVersion &&
         a.maintenanceVersion == b.maintenanceVersion && a.proxyFlags == b.proxyFlags &&
         a.dxfName == b.dxfName && a.appName == b.appName;
}

} // namespace

ClassRegistry::ClassRegistry() {
  // Stored directly, since newClass would refuse AcRxObject: its empty parent is not a registered
  // name.
  for (const auto &[name, parent] : {std::pair<const char *, const char *>{"AcRxObject", ""},
                                     {"AcDbObject", "AcRxObject"},
                                     {"AcDbEntity", "AcDbObject"}}) {
    auto info = std::make_unique<ClassInfo>();
    info->name = name;
    info->parent = parent;
    // This marker is what builtIn looks for when deleteClass refuses.
    info->appName = "*host";
    classes_[name] = std::move(info);
  }
}

const ClassInfo *ClassRegistry::newClass(const ClassInfo &info) {
  if (info.name.empty() || classes_.count(info.parent) == 0) return nullptr;
  auto it = classes_.find(info.name);
  // Registering an identical description again returns the existing entry, so a module may repeat
  // its registration.
  if (it != classes_.end()) return sameClass(*it->second, info) ? it->second.get() : nullptr;
  // A DXF name may belong to one class only; classes without one do not clash.
  if (!info.dxfName.empty() && findByDxfName(info.dxfName) != nullptr) return nullptr;
  auto &slot = classes_[info.name];
  slot = std::make_unique<ClassInfo>(info);
  // The entry is a copy on the heap, so the pointer survives later insertions and stays valid
  // until the class is deleted.
  return slot.get();
}

const ClassInfo *ClassRegistry::find(const std::string &name) const {
  auto it = classes_.find(name);
  return it == classes_.end() ? nullptr : it->second.get();
}

const ClassInfo *ClassRegistry::findByDxfName(const std::string &dxfName) const {
  for (const auto &[name, info] : classes_)
    if (!info->dxfName.empty() && info->dxfName == dxfName) return info.get();
  return nullptr;
}

bool ClassRegistry::deleteClass(const std::string &name) {
  auto it = classes_.find(name);
  if (it == classes_.end() || builtIn(*it->second)) return false;
  for (const auto &[other, info] : classes_)
    if (info->parent == name) return false; // still a parent of another class
  classes_.erase(it);
  return true;
}

bool ClassRegistry::isDerivedFrom(const std::string &cls, const std::string &base) const {
  std::string at = cls;
  // The count bounds the climb even if parents formed a loop. With the three roots alone,
  // AcDbEntity reaches AcRxObject in the third round, within the four allowed.
  for (size_t guard = 0; guard <= classes_.size(); ++guard) {
    // Compared before the lookup, so a name derives from itself even when it is not registered.
    if (at == base) return true;
    const ClassInfo *info = find(at);
    if (info == nullptr || info->parent.empty()) return false;
    at = info->parent;
  }
  return false;
}

} // namespace host
