// Token lists for commands run by commands.
#include "host/app/answerstack.h"

namespace host {

std::optional<std::string> TokenList::nextToken() {
  if (at_ >= tokens_.size()) return std::nullopt;
  return tokens_[at_++];
}

} // namespace host
