// Text recognition against tesseract (English model) on the same pages of
// lettering rendered by ImageMagick in DejaVu Sans and DejaVu Sans Mono:
// character and word accuracy per orientation (counters), and the time to read an A4
// page at 300 dpi. Our side is extraction and recognition in process with a
// font trained on other pages in the four orientations; tesseract runs as
// the program a user runs, on the page written as PBM.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "textrec/dictionary.h"
#include "textrec/tests/icrhelpers.h"
#include "textrec/tests/ocrpages.h"

namespace {

using ocrpages::Page;

constexpr int kMin = 3, kMax = 120;
const int16_t kAngles[] = {0, 90, 180, 270};
const char* const kFaces[] = {textpages::kSans, textpages::kMono};

struct Corpus {
  textpages::Scratch scratch{"bench_textrec"};
  std::string fonts[2];
  std::map<std::pair<int, int>, std::vector<Page>> pages;  // (face, turn) -> pages
  Page a4;
};

Corpus& corpus() {
  static std::unique_ptr<Corpus> c = [] {
    auto made = std::make_unique<Corpus>();
    for (int face = 0; face < 2; ++face) {
      made->fonts[face] = made->scratch.file("font" + std::to_string(face) + ".icr");
      icrtest::writeBytes(made->fonts[face], {});
      int32_t id = 0, n = 0, detail = 0;
      icrOpen(made->fonts[face].c_str(), &id, &n, &detail);
      icrTrain(id, 1);
      icrInit(kAngles, 4);
      unsigned seed = 1;
      for (int turn : {0, 90, 180, 270})
        for (int size : {12, 24, 36})
          ocrpages::trainFromPage(ocrpages::makePage(made->scratch, kFaces[face], size, seed++, 2, 0, turn), kMin,
                                  kMax);
      icrSave(made->fonts[face].c_str(), id, &n);
      icrShutdown();
      seed = 500;
      for (int turn : {0, 90, 180, 270})
        for (int size : {8, 12, 16, 24, 40})
          made->pages[{face, turn}].push_back(
              ocrpages::makePage(made->scratch, kFaces[face], size, seed++, 3, 6, turn));
    }
    // A4 at 300 dpi: 2480 x 3508, lettering 32 pixels high (about 8 points).
    made->a4 = ocrpages::makePage(made->scratch, textpages::kSans, 32, 900, 50, 10, 0, 2480, 3508);
    return made;
  }();
  return *c;
}

void openFont(int face, int16_t angle) {
  icrShutdown();
  int32_t id = 0, n = 0, detail = 0;
  icrOpen(corpus().fonts[face].c_str(), &id, &n, &detail);
  icrInit(&angle, 1);
}

// Space size (in character sizes) of our string assembly for word accuracy:
// at 0.6 a gap of more than 0.6 of a character size is a blank, more than
// 1.2 a new string (words still apart), which suits these faces.
double spaceSize() {
  const char* given = std::getenv("TEXTREC_SPACE_SIZE");
  return given ? std::atof(given) : 0.6;
}

// The mean character accuracy over the pages (each page's as px<size>) and
// the mean word accuracy (each page's as wpx<size>); word readings may be
// apart from the character readings.
void reportAccuracy(benchmark::State& state, const std::vector<Page>& pages,
                    const std::vector<std::string>& readings, const std::vector<std::string>& wordReadings) {
  double sum = 0, words = 0;
  for (size_t i = 0; i < pages.size(); ++i) {
    const std::string size = std::to_string(pages[i].size);
    double a = ocrpages::accuracy(pages[i], readings[i]);
    double w = ocrpages::wordAccuracy(pages[i], wordReadings[i]);
    state.counters["px" + size] = a;
    state.counters["wpx" + size] = w;
    sum += a;
    words += w;
  }
  state.counters["accuracy"] = sum / static_cast<double>(pages.size());
  state.counters["words"] = words / static_cast<double>(pages.size());
}

// Our reading of the pages of one face and orientation, each page searched in
// its own orientation; words as the conversion assembles its strings.
void BM_accuracy_ours(benchmark::State& state) {
  const int face = static_cast<int>(state.range(0)), turn = static_cast<int>(state.range(1));
  const auto& pages = corpus().pages.at({face, turn});
  openFont(face, static_cast<int16_t>(pages[0].angle()));
  std::vector<std::string> readings, strings;
  for (auto _ : state) {
    readings.clear();
    for (const Page& p : pages) readings.push_back(ocrpages::readPage(p, kMin, kMax));
  }
  for (const Page& p : pages) strings.push_back(ocrpages::readStrings(p, kMin, kMax, spaceSize()));
  reportAccuracy(state, pages, readings, strings);
  icrShutdown();
}

void BM_accuracy_tesseract(benchmark::State& state) {
  const int face = static_cast<int>(state.range(0)), turn = static_cast<int>(state.range(1));
  const auto& pages = corpus().pages.at({face, turn});
  std::vector<std::string> readings;
  for (auto _ : state) {
    readings.clear();
    for (size_t i = 0; i < pages.size(); ++i)
      readings.push_back(ocrpages::tesseractPage(corpus().scratch, pages[i], "p" + std::to_string(i)));
  }
  reportAccuracy(state, pages, readings, readings);
}

void accuracyArgs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"face", "turn"})->Iterations(1)->Unit(benchmark::kMillisecond);
  for (int face : {0, 1})
    for (int turn : {0, 90, 180, 270}) b->Args({face, turn});
}

// Word accuracy of our strings without a dictionary, with one holding every
// word of the pages, and with one in which every third word is spelt with one
// letter changed (so the page holds misspellings of those dictionary words);
// each recognised word takes its closest dictionary word.
void BM_words_dictionary(benchmark::State& state) {
  const int face = static_cast<int>(state.range(0)), turn = static_cast<int>(state.range(1));
  const auto& pages = corpus().pages.at({face, turn});
  openFont(face, static_cast<int16_t>(pages[0].angle()));
  std::vector<std::string> truthWords;
  for (const Page& p : pages)
    for (const std::string& line : p.truth)
      for (const std::string& w : ocrpages::wordsOf(line)) truthWords.push_back(w);
  const auto readWith = [&](bool misspelt) {
    freeDictionaries("*");
    loadSimilarity(nullptr);
    std::string words;
    for (size_t i = 0; i < truthWords.size(); ++i) {
      std::string w = truthWords[i];
      if (misspelt && i % 3 == 0) {
        char& c = w[w.size() / 2];
        c = ocrpages::kAlphabet[(ocrpages::kAlphabet.find(c) + 1) % ocrpages::kAlphabet.size()];
      }
      words += w + "\n";
    }
    FILE* f = std::tmpfile();
    std::fwrite(words.data(), 1, words.size(), f);
    std::rewind(f);
    loadDictionary(f, nullptr);
    std::fclose(f);
    std::vector<std::string> read;
    for (const Page& p : pages) read.push_back(ocrpages::readStrings(p, kMin, kMax, spaceSize(), 1));
    return read;
  };
  std::vector<std::string> plain, dictionary, misspelt;
  for (auto _ : state) {
    plain.clear();
    for (const Page& p : pages) plain.push_back(ocrpages::readStrings(p, kMin, kMax, spaceSize()));
    dictionary = readWith(false);
    misspelt = readWith(true);
  }
  freeDictionaries("*");
  double sums[3] = {0, 0, 0};
  for (size_t i = 0; i < pages.size(); ++i) {
    sums[0] += ocrpages::wordAccuracy(pages[i], plain[i]);
    sums[1] += ocrpages::wordAccuracy(pages[i], dictionary[i]);
    sums[2] += ocrpages::wordAccuracy(pages[i], misspelt[i]);
  }
  const double n = static_cast<double>(pages.size());
  state.counters["words"] = sums[0] / n;
  state.counters["dictionary"] = sums[1] / n;
  state.counters["misspelt"] = sums[2] / n;
  icrShutdown();
}

BENCHMARK(BM_accuracy_ours)->Apply(accuracyArgs);
BENCHMARK(BM_words_dictionary)->Apply(accuracyArgs);
BENCHMARK(BM_accuracy_tesseract)->Apply(accuracyArgs);

// An A4 page at 300 dpi, upright, searched in one orientation (range 0 = 1)
// or in all four (4).
void BM_a4_ours(benchmark::State& state) {
  const Page& page = corpus().a4;
  icrShutdown();
  int32_t id = 0, n = 0, detail = 0;
  icrOpen(corpus().fonts[0].c_str(), &id, &n, &detail);
  icrInit(kAngles, static_cast<int>(state.range(0)));
  std::string reading;
  for (auto _ : state) reading = ocrpages::readPage(page, kMin, kMax);
  state.counters["accuracy"] = ocrpages::accuracy(page, reading);
  state.counters["words"] = ocrpages::wordAccuracy(page, ocrpages::readStrings(page, kMin, kMax, spaceSize()));
  state.counters["chars"] = static_cast<double>(ocrpages::truthText(page).size());
  icrShutdown();
}
BENCHMARK(BM_a4_ours)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_a4_tesseract(benchmark::State& state) {
  const Page& page = corpus().a4;
  const std::string pbm = corpus().scratch.file("a4.pbm"), base = corpus().scratch.file("a4");
  testsupport::writePbm(pbm, page.bits);
  const std::string command =
      "OMP_THREAD_LIMIT=1 tesseract " + pbm + " " + base + " -l eng --psm 6 >/dev/null 2>&1";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("tesseract failed");
  std::ifstream in(base + ".txt");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  state.counters["accuracy"] = ocrpages::accuracy(page, text);
  state.counters["words"] = ocrpages::wordAccuracy(page, text);
}
BENCHMARK(BM_a4_tesseract)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
