// Test helpers for the dictionaries: text handed to the readers as an open
// file, and a fixture that starts and ends with the built-in similarity table
// and no words.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "textrec/dictionary.h"

namespace dicttest {

// A temporary file holding the text, at its start; closed by the owner.
struct TextFile {
  FILE* f;
  explicit TextFile(const std::string& text) : f(std::tmpfile()) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
  }
  ~TextFile() { std::fclose(f); }
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
};

inline void loadStore(const std::string& text) {
  TextFile t(text);
  ASSERT_EQ(loadDictionary(t.f, nullptr), 0);
}

inline void loadUser(const std::string& text, const char* name) {
  TextFile t(text);
  ASSERT_EQ(loadDictionary(t.f, name), 0);
}

inline void loadSimilarityText(const std::string& text) {
  TextFile t(text);
  loadSimilarity(t.f);
}

class Dictionaries : public ::testing::Test {
 protected:
  void SetUp() override {
    freeDictionaries("*");
    loadSimilarity(nullptr);
  }
  void TearDown() override {
    freeDictionaries("*");
    loadSimilarity(nullptr);
  }
};

}  // namespace dicttest
