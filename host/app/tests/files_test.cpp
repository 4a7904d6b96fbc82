// Scripted sessions through files: draw, attach an image, save, reopen and
// compare; the save's events in order; saves that cannot be written leave
// the file as it was.
#include <fstream>

#include "host/app/tests/apptest.h"

#include "host/app/docfiles.h"
#include "host/app/modules.h"
#include "host/db/imagedef.h"

using apptest::EventLog;
using apptest::modelSpace;
using apptest::ScriptedSession;

namespace fs = std::filesystem;

namespace {

// Built from the source tree's path, so the samples are found whatever directory the tests run in.
std::string sample(const char *name) { return (fs::path(KORVANE_SOURCE_DIR) / "data" / "samples" / name).string(); }

// Binary mode keeps line ends as they are on disk. A file that cannot be opened reads as an empty
// string, so a comparison with real contents fails.
std::string slurp(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

} // namespace

TEST(Files, DrawAttachSaveReopenCompare) {
  const fs::path dir = apptest::scratch("roundtrip");
  const std::string out = (dir / "session.dxf").string();
  // The space before the first line end matters: it ends the last point, and the line end is then
  // an empty answer that finishes LINE. The script draws two segments, a circle, an arc and an
  // image, which makes the five entities expected below.
  ScriptedSession s("LINE 0,0 100,0 100,50 \nCIRCLE 50,25 10\nARC 10,0 0,10 -10,0\n"
                    "IMAGEATTACH \"" + sample("drawing.tif") + "\" 0,60 80 0\n"
                    "SAVEAS \"" + out + "\"\nOPEN \"" + out + "\"\n");
  ASSERT_EQ(s.run(), host::RTNORM) << s.out;
  host::DocumentManager &dm = s.session.documents();
  // OPEN adds a document and makes it current; the drawn one stays open, so both databases can be
  // compared.
  ASSERT_EQ(dm.documentCount(), 2);
  host::Document &drawn = *dm.document(0), &reopened = *dm.document(1);
  EXPECT_EQ(dm.curDocument(), &reopened);
  EXPECT_FALSE(drawn.isModified());
  EXPECT_EQ(drawn.fileName(), fs::absolute(out).lexically_normal().string());
  const auto before = modelSpace(drawn.database()), after = modelSpace(reopened.database());
  ASSERT_EQ(before.size(), 5u);
  ASSERT_EQ(after.size(), before.size());
  // Stops before the last entity, the image, because its definition is an id belonging to its own
  // database. The image is compared field by field below.
  for (size_t i = 0; i + 1 < before.size(); ++i) EXPECT_TRUE(before[i] == after[i]) << i;
  // The image keeps its place and its link to a definition of the file.
  const auto &img0 = std::get<host::ImageData>(before.back()), &img1 = std::get<host::ImageData>(after.back());
  EXPECT_EQ(img1.origin, img0.origin);
  // u is the step of one pixel along the width, so multiplied by the pixel count it gives back the
  // 80 typed in the script.
  EXPECT_NEAR(img1.u.x * img1.width, 80, 1e-9);
  EXPECT_EQ(img1.width, img0.width);
  auto def = reopened.database().open<host::ImageDef>(img1.definition, host::OpenMode::ForRead);
  ASSERT_TRUE(def);
  EXPECT_EQ(fs::path(def->sourceFile).filename(), "drawing.tif");
  // Its pixels are loaded again, so the reopened image shows.
  ASSERT_TRUE(def->isLoaded());
  EXPECT_EQ(def->pixels()->width(), img0.width);
}

// An image named relative to its drawing is found beside the drawing, wherever
// the program runs; one whose file is gone leaves the drawing readable and
// says which file is missing.
TEST(Files, ReopenedImagesAreFoundBesideTheDrawingOrNamed) {
  const fs::path dir = apptest::scratch("besides");
  fs::copy_file(sample("drawing.tif"), dir / "scan.tif", fs::copy_options::overwrite_existing);
  ScriptedSession s("IMAGEATTACH \"" + (dir / "scan.tif").string() + "\" 0,0 10 0\n");
  ASSERT_EQ(s.run(), host::RTNORM) << s.out;
  host::Database &db = s.session.documents().curDocument()->database();
  const auto img = std::get<host::ImageData>(modelSpace(db).back());
  {
    // The inner block closes the definition, open for writing, before writeDrawing goes through
    // the database. With the full path cleared as well, only the bare file name is left to find
    // the image by.
    auto def = db.open<host::ImageDef>(img.definition, host::OpenMode::ForWrite);
    ASSERT_TRUE(def);
    def->sourceFile = "scan.tif";
    def->activeFile.clear();
  }
  const std::string drawing = (dir / "relative.dxf").string();
  std::string error;
  ASSERT_TRUE(host::writeDrawing(db, drawing, &error)) << error;

  std::vector<std::string> warnings;
  // Any warning here would mean the image was not found. The same vector is passed to the second
  // read, so it has to be empty now for the count of one below to belong to that read.
  auto found = host::readDrawing(drawing, &error, &warnings);
  ASSERT_TRUE(found) << error;
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  {
    auto def = found->open<host::ImageDef>(std::get<host::ImageData>(modelSpace(*found).back()).definition,
                                           host::OpenMode::ForRead);
    ASSERT_TRUE(def);
    EXPECT_TRUE(def->isLoaded());
    EXPECT_EQ(fs::path(def->activeFile), dir / "scan.tif");
  }

  // The drawing still names scan.tif, but the file is gone. Reading must succeed all the same,
  // with a single warning that names it.
  fs::remove(dir / "scan.tif");
  auto missing = host::readDrawing(drawing, &error, &warnings);
  ASSERT_TRUE(missing) << error;
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("scan.tif"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[0].find("not shown"), std::string::npos) << warnings[0];
}

TEST(Files, SaveEventsInOrderWithTheModulesSaveMessage) {
  const fs::path dir = apptest::scratch("events");
  const std::string out = (dir / "a.dxf").string();
  ScriptedSession s("CIRCLE 0,0 1\nSAVEAS \"" + out + "\"\nQSAVE\n");
  // The module's entry is a lambda that captures nothing, so it reaches the log through this
  // static pointer, which has to be set before the script runs.
  static std::vector<std::string> *sink = nullptr;
  EventLog log;
  sink = &log.events;
  std::string error;
  ASSERT_NE(s.session.modules().loadLinked("watch", [](int msg, void *) {
    if (msg == host::kSaveMsg) sink->push_back("save message");
    return 0;
  }, &error), nullptr);
  // Module and reactor write to the same list, so the comparison below also fixes the order
  // between them: the module's save message comes before beginSave. QSAVE asks for no name because
  // SAVEAS has already given the drawing one.
  s.session.addEditorReactor(&log);
  ASSERT_EQ(s.run(), host::RTNORM);
  EXPECT_EQ(log.events, (std::vector<std::string>{
                            "commandWillStart CIRCLE", "commandEnded CIRCLE", "commandWillStart SAVEAS",
                            "save message", "beginSave", "saveComplete", "commandEnded SAVEAS",
                            "commandWillStart QSAVE", "save message", "beginSave", "saveComplete",
                            "commandEnded QSAVE"}));
  // log is declared after the session and so is destroyed first; it is taken off the session while
  // both still exist.
  s.session.removeEditorReactor(&log);
  // DWGNAME holds the file name alone, without its folder.
  EXPECT_EQ(s.db().sysVars().getString("DWGNAME"), "a.dxf");
}

TEST(Files, ASaveThatCannotBeWrittenLeavesTheFileAndSaysWhy) {
  const fs::path dir = apptest::scratch("unwritable");
  const fs::path target = dir / "keep.dxf";
  std::ofstream(target) << "old contents";
  // A directory stands where SAVEAS wants to put its file, so the write fails whatever permissions
  // the tests run with.
  fs::create_directories(dir / "blocked.dxf");
  ScriptedSession s("CIRCLE 0,0 1\nSAVEAS \"" + (dir / "blocked.dxf").string() + "\"\n");
  EventLog log;
  s.session.addEditorReactor(&log);
  EXPECT_EQ(s.run(), host::RTERROR);
  EXPECT_NE(s.out.find((dir / "blocked.dxf").string()), std::string::npos) << s.out;
  EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "abortSave"), 1);
  EXPECT_EQ(slurp(target), "old contents");
  // A failed SAVEAS must not name the drawing, or a later QSAVE would go to a file that was never
  // written.
  EXPECT_TRUE(s.session.documents().curDocument()->fileName().empty());
  s.session.removeEditorReactor(&log);
}

TEST(Files, OpeningABadDrawingFailsAndKeepsTheCurrentOne) {
  const fs::path dir = apptest::scratch("bad");
  // Group 10 is the X of the line's start and must be a number, so "xyz" makes the read fail
  // inside an otherwise recognisable section.
  std::ofstream(dir / "bad.dxf") << "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nxyz\n";
  ScriptedSession s("OPEN \"" + (dir / "bad.dxf").string() + "\"\n");
  EXPECT_EQ(s.run(), host::RTERROR);
  // The count stays at one: a failed OPEN must not leave a half-read document behind.
  EXPECT_EQ(s.session.documents().documentCount(), 1);
  EXPECT_NE(s.out.find("bad.dxf"), std::string::npos);
}

TEST(Files, AFailedImageAttachLeavesTheDrawingAsItWas) {
  const fs::path dir = apptest::scratch("image");
  std::ofstream(dir / "notanimage.png") << "not an image";
  ScriptedSession s("IMAGEATTACH \"" + (dir / "notanimage.png").string() + "\" 0,0 1 0\n");
  // Counting every object, not only those in model space, also catches an image definition left
  // behind without its image.
  const size_t objects = s.db().allIds().size();
  EXPECT_EQ(s.run(), host::RTERROR);
  EXPECT_EQ(s.db().allIds().size(), objects);
  EXPECT_TRUE(modelSpace(s.db()).empty());
}
