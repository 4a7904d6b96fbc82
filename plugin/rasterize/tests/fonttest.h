// Test support for shape fonts: a session with the plug-in loaded (or an
// edit session with one font made), a scratch folder on the support path for
// the fonts the tests make, and an empty font cache before and after each
// test.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "plugin/commands/tests/edittest.h"

#include "plugin/rasterize/shapefont.h"
#include "plugin/rasterize/tests/shapefontmaker.h"
#include "plugin/shell/tests/shellsession.h"

namespace fonttest {

class FontTest : public ::testing::Test {
protected:
  FontTest() : s("") {}
  void SetUp() override {
    folder = shelltest::scratch(::testing::UnitTest::GetInstance()->current_test_info()->name());
    setenv("KORVANE_SUPPORT_PATH", folder.c_str(), 1);
    FreeShapeFontCache();
  }
  void TearDown() override {
    FreeShapeFontCache();
    unsetenv("KORVANE_SUPPORT_PATH");
  }
  std::string put(const std::string &name, const shapefontmaker::Bytes &bytes) {
    const std::string path = (folder / name).string();
    shapefontmaker::write(path, bytes);
    return path;
  }
  std::filesystem::path folder;
  shelltest::PluginSession s;
};

// An edit session whose support path holds one shape font made of glyphs.
class FontEditTest : public edittest::EditTest {
protected:
  FontEditTest(std::string font, const std::vector<shapefontmaker::Glyph> &glyphs)
      : font_(std::move(font)), glyphs_(glyphs) {}
  void SetUp() override {
    EditTest::SetUp();
    folder = shelltest::scratch(::testing::UnitTest::GetInstance()->current_test_info()->name());
    setenv("KORVANE_SUPPORT_PATH", folder.c_str(), 1);
    FreeShapeFontCache();
    shapefontmaker::write((folder / font_).string(), shapefontmaker::shapes(glyphs_));
  }
  void TearDown() override {
    FreeShapeFontCache();
    unsetenv("KORVANE_SUPPORT_PATH");
    EditTest::TearDown();
  }
  std::filesystem::path folder;

private:
  std::string font_;
  const std::vector<shapefontmaker::Glyph> &glyphs_;
};

} // namespace fonttest
