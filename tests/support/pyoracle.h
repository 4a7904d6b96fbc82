// A Python oracle for peer tests: the test asks questions, one line each (a
// kind and numbers), the script answers each with one line of numbers. The
// script and the questions go to a scratch folder of their own, the script
// runs with /usr/bin/python3 on (questions, answers) and the folder is
// removed afterwards. No answers (an empty list) when the script failed.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct PyOracle {
  PyOracle(const char* pythonScript, const char* folderTag) : script(pythonScript), tag(folderTag) {
    questions.precision(17);
  }

  template <typename... T>
  void ask(const char* kind, T... values) {
    questions << kind;
    ((questions << ' ' << values), ...);
    questions << '\n';
  }

  std::vector<std::vector<double>> run() {
    const std::filesystem::path dir =
        std::filesystem::path(KORVANE_TEST_TMP) / (tag + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "oracle.py") << script;
    std::ofstream(dir / "in.txt") << questions.str();
    const std::string command = "/usr/bin/python3 " + (dir / "oracle.py").string() + " " +
                                (dir / "in.txt").string() + " " + (dir / "out.txt").string();
    std::vector<std::vector<double>> answers;
    if (std::system(command.c_str()) == 0) {
      std::ifstream in(dir / "out.txt");
      for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        answers.emplace_back();
        for (double w; words >> w;) answers.back().push_back(w);
      }
    }
    std::filesystem::remove_all(dir);
    return answers;
  }

  std::ostringstream questions;
  const char* script;
  std::string tag;
};
