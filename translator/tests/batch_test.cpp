// Every readable format into every writable format, each output read back and
// compared with the page: first through the driver (the input named by its key
// and "-ext"), then as the main dialog's batch run does it (inputs found by
// their bytes or extension, one run per output format of the list). The sets
// come from the driver table, so they grow as formats are added.
#include <gtest/gtest.h>

#include "korvane/rio/formatkeys.h"
#include "translator/outputformats.h"
#include "translator/tests/scripted_ui.h"
#include "translator/tests/translator_support.h"
#include "translator/translatordlg.h"

namespace {

using namespace translatortest;

bool implemented(rioDriverOp op) { return op != rioDrvNotImplemented && op != rioDrvRefuse; }
bool readable(rioFormatId f) { return implemented(rioFormatTable[f].drvReadLine); }
bool writable(rioFormatId f) { return implemented(rioFormatTable[f].drvWriteLine); }

// One key for each format that has one, in format order.
std::vector<std::pair<rioFormatId, std::string>> keyedFormats() {
  std::vector<std::pair<rioFormatId, std::string>> out;
  for (rioFormatId f = 1; f <= RIO_FORMAT_COUNT; ++f)
    for (const TranslateFormatKey& k : translateFormatKeys)
      if (k.format == f) {
        out.emplace_back(f, k.key);
        break;
      }
  return out;
}

class FormatBatch : public ::testing::Test {
 protected:
  testsupport::ScratchHeap heap_;
  TempDir dir_;
  Messages messages_;
  // Odd sizes, nothing on a byte or tile boundary.
  const Page page_ = samplePage(97, 61, 200);

  // The page read back from an output of the format: compared when the format
  // can be read, else it must at least not be empty.
  void expectPage(const std::string& path, rioFormatId format) {
    Bytes bytes = readFile(path);
    ASSERT_FALSE(bytes.empty());
    if (!readable(format)) return;
    riotest::ReadResult r = riotest::readPage(bytes, format);
    EXPECT_EQ(r.openStatus, RIO_OK);
    EXPECT_TRUE(r.error == RIO_OK || r.error == RIO_EOP) << r.error;
    expectSamePixels(page_, r.page);
  }
};

TEST_F(FormatBatch, DriverTranslatesEveryReadableFormatIntoEveryWritableOne) {
  const auto formats = keyedFormats();
  int inputs = 0, pairs = 0;
  for (auto [in, inKey] : formats) {
    if (!readable(in) || !writable(in)) continue;
    const std::string input = dir_ / ("page." + inKey);
    writeFile(input, riotest::writePage(in, page_));
    ++inputs;
    for (auto [out, outKey] : formats) {
      if (!writable(out)) continue;
      SCOPED_TRACE(inKey + " -> " + outKey);
      const std::string output = dir_ / ("out." + outKey);
      messages_.clear();
      ASSERT_EQ(translate({"-ext", input, output, "-rof", outKey}), 1);
      EXPECT_TRUE(messages_.texts().empty());
      expectPage(output, out);
      ++pairs;
    }
  }
  EXPECT_GE(inputs, 2);  // the maker's formats are always there
  RecordProperty("pairs", pairs);
}

TEST_F(FormatBatch, BatchRunTranslatesEveryInputItCanRecogniseIntoEveryListedFormat) {
  // The inputs the batch can read: found by their first bytes, or by their
  // extension for the formats the driver takes from it.
  std::vector<std::string> inputs;
  for (auto [in, key] : keyedFormats()) {
    if (!readable(in) || !writable(in)) continue;
    Bytes bytes = riotest::writePage(in, page_);
    const bool byName = in == RIO_FMT_RLC || in == RIO_FMT_C4 || in == RIO_FMT_B4;
    riotest::ReadResult found = riotest::readPage(bytes, byName ? in : 0);
    if (found.openStatus != RIO_OK || found.format == RIO_FMT_TAGGED ||
        pixels(found.page, page_.columns, page_.rows) != pixels(page_, page_.columns, page_.rows))
      continue;
    inputs.push_back(dir_ / ("in" + std::to_string(in) + "." + key));
    writeFile(inputs.back(), bytes);
  }
  ASSERT_GE(inputs.size(), 2u);
  int runs = 0;
  for (int32_t row = 0; row < OUTPUT_FORMAT_COUNT; ++row) {
    std::string key = outputFormatList[row].key;
    const rioFormatId format = FormatCodeFromKey(key.data());
    if (format == 0 || !writable(format)) continue;
    SCOPED_TRACE(outputFormatList[row].name);
    const std::string folder = dir_ / ("row" + std::to_string(row));
    std::filesystem::create_directory(folder);
    ScriptedUi ui;
    ui.files.push_back(inputs);
    CTranslatorDlg dialog(ui);
    dialog.OnInitDialog();
    dialog.ClickCheckBox(IDC_USE_INPUT_DIRECTORY);  // off: into the folder
    dialog.SetEditText(IDC_OUTPUT_FOLDER, folder);
    ASSERT_TRUE(dialog.LeaveControl(IDC_OUTPUT_FOLDER));
    dialog.SelectOutputFormat(row);
    dialog.ClickAddFiles();
    messages_.clear();
    EXPECT_EQ(dialog.ClickTranslate(), 0);
    EXPECT_TRUE(messages_.texts().empty());
    ASSERT_EQ(ui.translating.size(), inputs.size());
    for (const auto& [input, output] : ui.translating) {
      SCOPED_TRACE(input);
      expectPage(output, format);
    }
    ++runs;
  }
  EXPECT_GE(runs, 2);
}

}  // namespace
