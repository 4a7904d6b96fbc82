// Test support for the drawing helpers and conversions: a session with one
// new drawing, and a main catalogue held in memory with the texts a test
// names, current while the test runs.
#pragma once

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "host/app/session.h"
#include "host/db/block.h"
#include "host/db/database.h"
#include "host/db/entity.h"
#include "host/db/entitydata.h"
#include "host/script/script.h"
#include "plugin/shell/catalog.h"

namespace coordtest {

struct Session {
  explicit Session(const std::string &text = "")
      : script(text, "test.scr"), session(script, [this](std::string_view t) { out.append(t); }) {
    session.documents().newDocument();
  }
  host::Database &db() { return session.documents().curDocument()->database(); }

  std::string out;
  host::ScriptSource script;
  host::Session session;
};

// The entity type, variable and message texts the helpers look up, as the
// main catalogue (data/catalog/brel.txt) gives them.
inline std::map<int, std::string> drawingTexts() {
  return {{32, "\n%s: "},      {42, "The drawing refused the new entity."},
          {43, "The entity could not be built."},
          {57, "File %s not found."}, {165, "REGENALL"},   {166, "ZOOM"},     {169, "CLAYER"},
          {170, "Entity"}, {171, "EXTMAX"},     {172, "EXTMIN"},   {177, "DWGNAME"},
          {185, "ARC"},          {186, "CIRCLE"},     {187, "LINE"},     {191, "TEXT"},
          {194, "SOLID"},        {262, "CMDECHO"},    {577, "LIMMAX"},   {578, "LIMMIN"},
          {630, "TEXTSIZE"},     {631, "TEXTSTYLE"},  {725, "VERTEX"},   {726, "POLYLINE"},
          {803, "Drawing1.dwg"}, {1074, "EXPERT"}};
}

class Catalogue {
public:
  explicit Catalogue(const std::map<int, std::string> &texts = drawingTexts()) : previous_(MainPromptTable) {
    const int count = texts.empty() ? 0 : texts.rbegin()->first + 1;
    table_.storage.resize(static_cast<size_t>(count));
    for (const auto &[n, text] : texts) table_.storage[static_cast<size_t>(n)] = text;
    for (const std::string &s : table_.storage) table_.pointers.push_back(s.c_str());
    table_.pointers.push_back(nullptr);
    table_.count = count;
    table_.texts = table_.pointers.data();
    MainPromptTable = &table_;
  }
  ~Catalogue() { MainPromptTable = previous_; }
  Catalogue(const Catalogue &) = delete;
  Catalogue &operator=(const Catalogue &) = delete;

private:
  PromptTable table_;
  PromptTable *previous_;
};

// The live entities of model space, in drawing order.
inline std::vector<host::ObjectId> modelSpaceIds(host::Database &db) {
  std::vector<host::ObjectId> out;
  auto block = db.open<host::BlockRecord>(db.modelSpaceId(), host::OpenMode::ForRead);
  for (host::ObjectId id : block->entities())
    if (db.open<host::Entity>(id, host::OpenMode::ForRead)) out.push_back(id);
  return out;
}

} // namespace coordtest
