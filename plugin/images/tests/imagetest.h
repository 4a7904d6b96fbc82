// Test support for the image code: a host session with one new drawing, a
// main catalogue held in memory with the texts the image code prints (each
// text names its number, so a test sees which one was shown), a scratch
// folder, and bitonal TIFF files written by the host's image writer.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "host/app/session.h"
#include "host/db/block.h"
#include "host/db/database.h"
#include "host/db/dictionary.h"
#include "host/db/entity.h"
#include "host/db/entitydata.h"
#include "host/db/imagedef.h"
#include "host/render/imagefile.h"
#include "host/script/script.h"
#include "plugin/images/activeimage.h"
#include "plugin/images/imageentity.h"
#include "plugin/shell/catalog.h"

namespace imagetest {

// Texts by number; "#N" marks in the output which text was printed.
inline std::map<int, std::string> imageTexts() {
  std::map<int, std::string> t;
  for (int n : {0, 783, 784, 785, 786, 787, 846, 858, 883, 884, 886, 892, 894, 915, 916, 1093, 1097, 1098, 1102})
    t[n] = "#" + std::to_string(n);
  t[134] = "Convert it? [Yes/No] <Yes>: ";
  t[135] = "Yes";
  t[137] = "No";
  t[177] = "DWGNAME";
  t[788] = "#788 %s";
  t[789] = "#789%s %s";
  t[803] = "Drawing1.dxf";
  t[1225] = "#1225 %s";
  return t;
}

class Catalogue {
public:
  explicit Catalogue(const std::map<int, std::string> &texts = imageTexts()) : previous_(MainPromptTable) {
    const int count = texts.rbegin()->first + 1;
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

// A private folder for one test.
inline std::filesystem::path scratch(const std::string &name) {
  const std::filesystem::path dir =
      std::filesystem::path(KORVANE_TEST_TMP) / ("pluginimages-" + std::to_string(getpid())) / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// A bitonal picture with a frame and a diagonal, at dpi dots per inch (0:
// no resolution in the file), written as a TIFF with G4 compression.
inline host::PixelBuffer bitonalPicture(int width, int height, double dpi) {
  host::PixelBuffer b;
  EXPECT_EQ(b.create(host::PixelModel::Bitonal, width, height), host::PixelStatus::Ok);
  for (int x = 0; x < width; ++x) b.setBit(x, 0, true), b.setBit(x, height - 1, true);
  for (int y = 0; y < height; ++y) b.setBit(0, y, true), b.setBit(width - 1, y, true);
  for (int i = 0; i < std::min(width, height); ++i) b.setBit(i, i, true);
  if (dpi > 0) b.setResolution(dpi, dpi, host::ResolutionUnit::Inch);
  return b;
}

inline std::string writeTiff(const std::filesystem::path &path, const host::PixelBuffer &picture) {
  host::ImageWriteOptions options;
  options.kind = host::ImageFileKind::Tiff;
  options.tiffCompression = 4;
  std::string error;
  EXPECT_TRUE(host::writeImageFile(picture, path.string(), options, &error)) << error;
  return path.string();
}

inline std::string writeTiff(const std::filesystem::path &path, int width, int height, double dpi) {
  return writeTiff(path, bitonalPicture(width, height, dpi));
}

// One session with a new drawing; the facade acts on it.
struct Session {
  explicit Session(const std::string &text = "")
      : script(text, "test.scr"), session(script, [this](std::string_view t) { out.append(t); }) {
    session.documents().newDocument();
    // As at every drawing start: the reactor of an earlier drawing is
    // forgotten, the state reset.
    ZevResetState();
  }
  ~Session() { ZevResetState(); }
  host::Database &db() { return session.documents().curDocument()->database(); }

  size_t count(const std::string &text) const {
    size_t n = 0;
    for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
    return n;
  }

  // The image entity's record.
  host::ImageData image(host::ObjectId id) {
    auto e = db().open<host::Entity>(id, host::OpenMode::ForRead);
    EXPECT_TRUE(e);
    return e ? std::get<host::ImageData>(e->data()) : host::ImageData{};
  }
  // Keys of the image dictionary, in order.
  std::vector<std::string> imageNames() {
    std::vector<std::string> names;
    host::ObjectId dictId;
    if (db().imageDictionary(&dictId, false) != host::Es::Ok) return names;
    auto dict = db().open<host::Dictionary>(dictId, host::OpenMode::ForRead);
    for (const auto &entry : dict->entries())
      if (db().open<host::DbObject>(entry.second, host::OpenMode::ForRead)) names.push_back(entry.first);
    return names;
  }
  // Live objects of a kind.
  int liveCount(const char *kind) {
    int n = 0;
    for (host::ObjectId id : db().allIds())
      if (const host::DbObject *o = db().peek(id); o && !o->isErased() && std::string(o->kindName()) == kind) ++n;
    return n;
  }

  Catalogue catalogue;
  std::string out;
  host::ScriptSource script;
  host::Session session;
};

// Attaches a file at a point as a new image (no resolution: 300 pixels a
// unit).
inline host::ObjectId attachAt(Session &s, const std::string &path, double x, double y = 0) {
  const double at[2] = {x, y};
  std::string name = "image";
  host::ObjectId id;
  EXPECT_EQ(CreateImageDefAndEntity(name, path, at, 1, 1, 0, 0, 3, 1, 0, &id, ""), 1) << s.out;
  return id;
}

// A 30 x 30 colour PNG in the named scratch folder.
inline std::string colourFile(const std::string &name) {
  host::PixelBuffer rgb;
  EXPECT_EQ(rgb.create(host::PixelModel::Rgb24, 30, 30), host::PixelStatus::Ok);
  const std::string path = (scratch(name) / "c.png").string();
  std::string error;
  EXPECT_TRUE(host::writeImageFile(rgb, path, host::ImageWriteOptions{}, &error)) << error;
  return path;
}

} // namespace imagetest
