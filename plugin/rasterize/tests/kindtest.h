// Test support for the entity kinds: linetypes and entities made in the
// drawing of a burn session, and the kind call the entity walk would make
// for an entity.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/app/facade.h"
#include "host/db/entlist.h"
#include "host/db/symtab.h"
#include "plugin/rasterize/entitykinds.h"
#include "plugin/rasterize/tests/writertest.h"
#include "plugin/shell/dbhelpers.h"

namespace kindtest {

inline void addLinetype(const std::string &name, const std::vector<double> &lengths) {
  auto lt = std::make_unique<host::LinetypeRecord>(name);
  for (double l : lengths) lt->pattern.push_back(host::LinetypeElement{.length = l});
  ASSERT_EQ(WorkingDatabase()->addRecord(host::TableKind::Linetype, std::move(lt)), host::Es::Ok);
}

inline void addLayer(const std::string &name, const std::string &linetype) {
  auto layer = std::make_unique<host::LayerRecord>(name);
  layer->linetype = linetype;
  ASSERT_EQ(WorkingDatabase()->addRecord(host::TableKind::Layer, std::move(layer)), host::Es::Ok);
}

// An entity made from its group list; its name in out.
inline void make(const host::GroupList &groups, ads_name &out) {
  host::ObjectId id;
  ASSERT_EQ(host::entMake(*WorkingDatabase(), groups, &id), host::Es::Ok);
  ASSERT_EQ(acdbGetAdsName(out, id), host::Es::Ok);
}

// The entity's group list and the call the walk makes with it.
struct Call {
  Call(const ads_name name, int width, const char *inherited, const char *layerLinetype,
       const TransformLink *chain = nullptr)
      : groups(acdbEntGet(name)) {
    entity[0] = name[0], entity[1] = name[1];
    call = KindCall{entity, groups, 0, width, inherited, layerLinetype, 1, chain};
  }
  ~Call() { acutRelRb(groups); }
  Call(const Call &) = delete;
  Call &operator=(const Call &) = delete;
  ads_name entity;
  resbuf *groups;
  KindCall call;
};

} // namespace kindtest
