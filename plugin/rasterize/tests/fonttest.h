// Test support for shape fonts: a session with the plug-in loaded, a
// scratch folder on the support path for the fonts the tests make, and an
// empty font cache before and after each test.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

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

} // namespace fonttest
