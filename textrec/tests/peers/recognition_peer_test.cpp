// Training and recognition on lettering rendered by ImageMagick in the DejaVu
// fonts: a font trained on pages in the four orientations, saved, read back
// by a fresh process of this program and by a separate Python reader of the
// format, and used on other pages of other words and sizes in each
// orientation. The comparison with tesseract is a benchmark (bench_textrec).
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#include "textrec/tests/icrhelpers.h"
#include "textrec/tests/ocrpages.h"

extern char** environ;

namespace {

using ocrpages::Page;

constexpr int kMin = 3, kMax = 120;
const int16_t kAngles[] = {0, 90, 180, 270};

// Trains a new font on pages at the sizes, turned by each of the turns, as a
// user confirms each character, and saves it to path; returns the glyphs saved.
int32_t trainFont(const textpages::Scratch& s, const char* face, const std::string& path,
                  std::initializer_list<int> sizes, std::initializer_list<int> turns) {
  icrtest::writeBytes(path, {});
  int32_t id = 0, n = 0, detail = 0;
  EXPECT_EQ(icrOpen(path.c_str(), &id, &n, &detail), 0);
  icrTrain(id, 1);
  EXPECT_EQ(icrInit(kAngles, 4), 1);
  unsigned seed = 1;
  int taught = 0;
  for (int turn : turns)
    for (int size : sizes) taught += ocrpages::trainFromPage(ocrpages::makePage(s, face, size, seed++, 2, 0, turn), kMin, kMax);
  int32_t written = 0;
  EXPECT_EQ(icrSave(path.c_str(), id, &written), 0);
  EXPECT_EQ(written, taught);
  EXPECT_EQ(written, static_cast<int>(sizes.size() * turns.size() * 2 * ocrpages::kAlphabet.size()));
  return written;
}

// The file as a separate reader of the format sees it: glyph count and labels.
std::string pythonReading(const std::string& path) {
  std::string command =
      "/usr/bin/python3 -c \"import struct,sys\n"
      "b=open(sys.argv[1],'rb').read()\n"
      "h=struct.unpack('>10h',b[:20])\n"
      "assert h[:6]==(0x4000,2,0,1,20,20) and all(0<=v<40 for v in h[6:])\n"
      "assert (len(b)-20)%416==0\n"
      "ids=[b[20+416*i:28+416*i].rstrip(bytes(1)).decode() for i in range((len(b)-20)//416)]\n"
      "print(len(ids),''.join(sorted(set(ids))))\" " +
      path;
  FILE* p = popen(command.c_str(), "r");
  char line[512] = {};
  if (!p || !std::fgets(line, sizeof line, p)) return "";
  EXPECT_EQ(pclose(p), 0);
  std::string s = line;
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// Runs one test of this program in a new process with the variables set;
// returns its exit status.
int runInFreshProcess(const std::string& test, const std::vector<std::string>& variables) {
  std::vector<std::string> args = {"/proc/self/exe", "--gtest_filter=" + test};
  std::vector<std::string> env = variables;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  for (auto& e : env) envp.push_back(e.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Face {
  const char* name;
  const char* file;
};

class RecognitionPeer : public ::testing::TestWithParam<Face> {
 protected:
  void TearDown() override { icrShutdown(); }
};

TEST_P(RecognitionPeer, FontTrainedInFourOrientationsReadsOtherPagesInEach) {
  textpages::Scratch s("recognition");
  const std::string font = s.file("trained.icr");
  int32_t written = trainFont(s, GetParam().file, font, {12, 24}, {0, 90, 180, 270});
  const std::string seen = pythonReading(font);
  std::string labels = ocrpages::kAlphabet;
  std::sort(labels.begin(), labels.end());
  EXPECT_EQ(seen, std::to_string(written) + " " + labels);
  icrShutdown();
  // Read back and used by a process of its own.
  EXPECT_EQ(runInFreshProcess("*ReadsSavedFont", {"TEXTREC_FONT=" + font, "TEXTREC_FACE=" + std::string(GetParam().file),
                                                   "TEXTREC_GLYPHS=" + std::to_string(written)}),
            0);
}

// The second half, in the fresh process: skipped when run on its own.
TEST(RecognitionPeerChild, ReadsSavedFont) {
  const char* font = std::getenv("TEXTREC_FONT");
  if (!font) GTEST_SKIP() << "run by the training test";
  textpages::Scratch s("reading");
  int32_t id = 0, n = 0, detail = 0;
  ASSERT_EQ(icrOpen(font, &id, &n, &detail), 0);
  EXPECT_EQ(std::to_string(n), std::getenv("TEXTREC_GLYPHS"));
  unsigned seed = 100;
  for (int turn : {0, 90, 180, 270})
    for (int size : {10, 24}) {
      Page p = ocrpages::makePage(s, std::getenv("TEXTREC_FACE"), size, seed++, 2, 5, turn);
      // The orientation searched is the page's, as a user sets it.
      const int16_t angle = static_cast<int16_t>(p.angle());
      ASSERT_EQ(icrInit(&angle, 1), 1);
      int orientation = -1;
      double ours = ocrpages::accuracy(p, ocrpages::readPage(p, kMin, kMax, &orientation));
      std::printf("size %d turn %d: accuracy %.3f\n", size, turn, ours);
      EXPECT_EQ(orientation, p.angle()) << size;
      EXPECT_GE(ours, size < 16 ? 0.45 : 0.9) << size << " " << turn;
    }
  icrShutdown();
}

INSTANTIATE_TEST_SUITE_P(DejaVu, RecognitionPeer,
                         ::testing::Values(Face{"Sans", textpages::kSans}, Face{"Mono", textpages::kMono}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
