// Reducing a page-size colour plan and converting it to two colours with
// each allocation failing in turn: the definition either takes the whole
// result or keeps its pixels and its modified flag, nothing escapes, and a
// GBITONAL that fails leaves the image and the folder as they were.
#include "tests/support/failing_new.h"

#include "plugin/images/tests/colortest.h"

#include "host/app/commands.h"
#include "host/app/facade.h"
#include "host/app/modules.h"
#include "host/script/script.h"
#include "plugin/commands/commandbodies.h"
#include "plugin/images/colorimage.h"
#include "plugin/images/tests/modulesession.h"
#include "plugin/shell/dbhelpers.h"
#include "plugin/shell/entry.h"

#include <algorithm>

namespace fs = std::filesystem;
using colortest::picture;

namespace {

// An A4 plan at 100 dpi: white paper, a legend of its six colours along the
// top, then coloured lines.
host::PixelBuffer plan() {
  const host::Rgba ink[] = {{0, 0, 0, 255},     {200, 30, 30, 255}, {30, 160, 40, 255},
                            {20, 60, 200, 255}, {240, 200, 0, 255}, {255, 255, 255, 255}};
  host::PixelBuffer p = picture(host::PixelModel::Rgb24, 827, 1169, [&](int x, int y) {
    if (y < 4) return ink[(x / 8) % 6];
    if (y % 97 < 3) return ink[(y / 97) % 5];
    if (x % 131 < 2) return ink[(x / 131) % 5];
    return ink[5];
  });
  p.setResolution(100, 100, host::ResolutionUnit::Inch);
  return p;
}

struct Outcome {
  int result = 0;
  bool reached = false, threw = false, modified = false, same = false;
  std::shared_ptr<host::PixelBuffer> pixels;
};

// The plan attached once; each reduction starts from its own pixels.
struct Plan : imagetest::Session {
  explicit Plan(const fs::path &dir) : id(colortest::attach(*this, dir, "plan.png", plan())) {
    original = colortest::pixelsOf(*this, id);
  }
  Outcome reduce(int colours, long failAt) {
    {
      auto def = db().open<host::ImageDef>(colortest::defOf(id), host::OpenMode::ForWrite);
      def->setPixels(original, original->width(), original->height());
      def->modified = false;
    }
    CZevColorImage image;
    EXPECT_EQ(image.Init(id), 1);
    Outcome o;
    testsupport::allocationsLeft = failAt;
    try {
      o.result = image.ReduceImageColors(colours);
    } catch (...) {
      o.threw = true;
    }
    o.reached = testsupport::allocationsLeft.exchange(-1) < 0;
    o.pixels = colortest::pixelsOf(*this, id);
    o.same = o.pixels == original;
    o.modified = colortest::modifiedOf(*this, id);
    return o;
  }
  host::ObjectId id;
  std::shared_ptr<host::PixelBuffer> original;
};

} // namespace

TEST(ColorMemory, EachFailingAllocationReducesWhollyOrLeavesThePlan) {
  const fs::path dir = imagetest::scratch("colour-memory");
  Plan plan(dir);
  for (int colours : {4, 2}) {
    SCOPED_TRACE(colours);
    int failures = 0;
    for (long n = 0;; ++n) {
      SCOPED_TRACE("allocation " + std::to_string(n));
      const Outcome o = plan.reduce(colours, n);
      ASSERT_FALSE(o.threw);
      if (o.result == 1) {
        EXPECT_FALSE(o.same);
        EXPECT_TRUE(o.modified);
        EXPECT_EQ(o.pixels->model(), colours == 2 ? host::PixelModel::Bitonal : host::PixelModel::Rgb24);
        EXPECT_EQ(o.pixels->height(), 1169);
        if (colours == 2) {
          EXPECT_TRUE(o.pixels->bit(0, 0)) << "black legend set";
          EXPECT_FALSE(o.pixels->bit(60, 600)) << "paper clear";
        }
      } else {
        ++failures;
        EXPECT_TRUE(o.reached) << "failed without a failing allocation";
        EXPECT_TRUE(o.same);
        EXPECT_FALSE(o.modified);
      }
      if (!o.reached) break;
    }
    EXPECT_GT(failures, 5);
  }
}

namespace {

// GBITONAL run again and again by one command of one session, the
// nth allocation from the command's start failing on the nth run; every run
// starts from the colour plan and is checked against it.
struct Sweep {
  host::ObjectId defId;
  std::shared_ptr<host::PixelBuffer> original;
  std::string source, saveTo;
  fs::path dir;
  long n = 0;
  bool reached = true;
  int saved = 0, failed = 0;
  std::vector<std::string> faults;
};
Sweep sweep;

host::Database &database() { return *WorkingDatabase(); }

void fault(const std::string &what) { sweep.faults.push_back("allocation " + std::to_string(sweep.n) + ": " + what); }

// One run of GBITONAL with the nth allocation failing, checked.
void sweptBitonal() {
  {
    auto def = database().open<host::ImageDef>(sweep.defId, host::OpenMode::ForWrite);
    def->setPixels(sweep.original, sweep.original->width(), sweep.original->height());
    def->modified = false;
    def->activeFile = def->sourceFile = sweep.source;
  }
  fs::remove(sweep.saveTo);
  testsupport::allocationsLeft = sweep.n;
  int result = 0;
  try {
    result = GBITONAL();
  } catch (...) {
    result = -1;
  }
  sweep.reached = testsupport::allocationsLeft.exchange(-1) < 0;
  auto def = database().open<host::ImageDef>(sweep.defId, host::OpenMode::ForRead);
  std::vector<std::string> names;
  for (const auto &e : fs::directory_iterator(sweep.dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  if (result == -1) fault("an exception escaped");
  if (result == 1) {
    ++sweep.saved;
    host::PixelBuffer back;
    std::string error;
    if (names != std::vector<std::string>{"plan.png", "two.tif"}) fault("folder after a save");
    if (!host::readImageFile(sweep.saveTo, &back, nullptr, &error) || back.model() != host::PixelModel::Bitonal ||
        back.width() != sweep.original->width() || !back.bit(0, 0))
      fault("saved file " + error);
    if (def->activeFile != sweep.saveTo || def->pixels()->model() != host::PixelModel::Bitonal)
      fault("definition after a save");
  } else if (result == 0) {
    ++sweep.failed;
    if (!sweep.reached) fault("failed without a failing allocation");
    if (names != std::vector<std::string>{"plan.png"}) fault("a file was left");
    if (def->pixels() != sweep.original || def->modified || def->activeFile != sweep.source)
      fault("the image changed");
  }
  ++sweep.n;
}

int sweepCommand() {
  while (sweep.reached) sweptBitonal();
  return host::RTNORM;
}

// The sweep's command, then the file name for every save question.
class SweepAnswers : public host::LineAnswerSource {
protected:
  std::optional<std::string> readLine() override {
    if (!started_) return started_ = true, std::string("SWEPT");
    return sweep.reached ? std::optional<std::string>(sweep.saveTo) : std::nullopt;
  }

private:
  bool started_ = false;
};

} // namespace

TEST(ColorMemory, EachFailingAllocationOfBitonalSavesWholeOrLeavesImageAndFolder) {
  sweep = Sweep();
  sweep.dir = imagetest::scratch("colour-bitonal-memory");
  sweep.saveTo = (sweep.dir / "two.tif").string();
  // A smaller page: the save's thousand allocations each run the whole
  // command (the page-size reduction is swept above).
  const host::PixelBuffer page = picture(host::PixelModel::Rgb24, 160, 120, [](int x, int y) {
    return y < 4 ? host::Rgba{uint8_t(x % 3 ? 0 : 200), 40, 40, 255}
                 : (x % 17 < 2 ? host::Rgba{30, 60, 200, 255} : host::Rgba{255, 255, 255, 255});
  });
  sweep.source = (sweep.dir / "plan.png").string();
  std::string error;
  ASSERT_TRUE(host::writeImageFile(page, sweep.source, host::ImageWriteOptions{}, &error)) << error;
  SweepAnswers answers;
  std::string out;
  host::Session session(answers, [&](std::string_view t) { out.append(t); }, imagetest::ModuleSession::options());
  session.documents().newDocument();
  ASSERT_NE(session.modules().loadLinked("rasedit", acrxEntryPoint, &error), nullptr) << error;
  resbuf off{};
  off.restype = host::RTSHORT;
  ASSERT_EQ(acedSetVar("CMDDIA", &off), host::RTNORM);
  ASSERT_EQ(acedSetVar("FILEDIA", &off), host::RTNORM);
  const double at[2] = {0, 0};
  std::string name = "plan";
  host::ObjectId imageId;
  ASSERT_EQ(CreateImageDefAndEntity(name, sweep.source, at, 1, 1, 0, 0, 3, 1, 0, &imageId, ""), 1);
  sweep.defId = colortest::defOf(imageId);
  sweep.original = database().open<host::ImageDef>(sweep.defId, host::OpenMode::ForRead)->pixels();
  acedRegCmds()->addCommand("COLTEST", "SWEPT", "SWEPT", host::ACRX_CMD_MODAL, sweepCommand);
  session.runScript();
  EXPECT_FALSE(sweep.reached) << out.substr(0, 3000);
  EXPECT_GT(sweep.failed, 100);
  EXPECT_GT(sweep.saved, 0);
  for (const std::string &f : sweep.faults) ADD_FAILURE() << f;
  session.shutdown();
}
