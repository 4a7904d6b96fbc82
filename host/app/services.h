// The service dictionary and the class registry of custom object classes.
// A module announces a service by name so that others (and itself, later)
// can ask whether it is there; it registers the classes of objects it keeps
// in drawings so that the host can file them and name them in DXF. Both are
// session wide and outlive any one document.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace host {

class ServiceDictionary {
public:
  // false when a service of that name is already registered.
  bool registerService(const std::string &name);
  bool isRegistered(const std::string &name) const;
  // false when none was registered under the name.
  bool removeService(const std::string &name);
  std::vector<std::string> names() const;

private:
  std::map<std::string, int> services_; // name -> registration serial
  int serial_ = 0;
};

// Description of a custom object class, as a module creates it.
struct ClassInfo {
  std::string name;   // "Saver"
  std::string parent; // "AcDbObject"
  int dwgVersion = 0;
  int maintenanceVersion = 0;
  int proxyFlags = 0;
  std::string dxfName; // "SAVER"
  std::string appName;
};

class ClassRegistry {
public:
  ClassRegistry();
  // Creates the class, or answers the one already registered under the name
  // when its description is the same; null when the parent is unknown or a
  // different class holds the name.
  const ClassInfo *newClass(const ClassInfo &info);
  const ClassInfo *find(const std::string &name) const;
  const ClassInfo *findByDxfName(const std::string &dxfName) const;
  // false when no class of that name was registered by a module.
  bool deleteClass(const std::string &name);
  // True when cls derives (directly or not) from base; a class derives from itself.
  bool isDerivedFrom(const std::string &cls, const std::string &base) const;

private:
  std::map<std::string, std::unique_ptr<ClassInfo>> classes_;
};

} // namespace host
