// Test support for the drawing helpers and conversions: the image tests'
// session and in-memory catalogue, with the texts the helpers look up.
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
#include "plugin/images/tests/imagetest.h"

namespace coordtest {

using Session = imagetest::Session;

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

// The image tests' in-memory catalogue, holding the drawing texts.
struct Catalogue : imagetest::Catalogue {
  Catalogue() : imagetest::Catalogue(drawingTexts()) {}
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
