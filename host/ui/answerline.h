// Splits a scripted dialog answer into words: plain words end at spaces, a
// "quoted" word keeps its spaces and takes \" and \\ inside.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// nullopt when a quote is not closed.
std::optional<std::vector<std::string>> splitAnswerWords(std::string_view line);

// A whole decimal integer (optional sign, nothing else); nullopt otherwise.
std::optional<long> parseAnswerInteger(std::string_view word);

} // namespace host
