// Help topics: a help file (and topic) opened with the desktop's opener,
// xdg-open, started directly (posix_spawn, no shell) so that nothing in a
// file name can become a command. Headless sessions only record the request.
#pragma once

#include <string>
#include <vector>

namespace host {

struct HelpRequest {
  std::string file;
  std::string topic;
  bool spawned = false; // false: recorded only (headless), or the spawn failed
};

class Help {
public:
  explicit Help(bool headless) : headless_(headless) {}
  // Opens the file (the topic is recorded; the opener takes files only).
  // RTNORM when recorded or started, RTERROR when the file name is empty,
  // not a file, or xdg-open could not be started.
  int open(const std::string &file, const std::string &topic = {});
  const std::vector<HelpRequest> &requests() const { return requests_; }

private:
  bool headless_;
  std::vector<HelpRequest> requests_;
};

} // namespace host
