// The many-user server: the page and its WebSocket on a Unix socket that
// only the signed-in proxy in front reaches, one consulta for each window.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace many {

struct Settings {
  std::string socket;              // the Unix socket's path, made afresh
  std::string level;               // every user's, without a levels file; "" for consulta's own
  std::string levels;              // the levels file, read again for every window
  std::size_t max_sessions = 100;  // windows at once
  std::chrono::seconds grace{60};  // how long a window waits for its page to come back
  std::chrono::seconds page_timeout{30};  // a page that takes or answers nothing is lost
  std::string trace_dir;                  // a trace of every window here, when given
  std::vector<std::string> origins;  // "SCHEME://HOST[:PORT]" the page may also be served under
  std::string consulta;              // the program that runs a window
};

// Serves until SIGINT, SIGTERM or SIGHUP, then ends every window with its
// shutdown: 128 plus the signal's number; 1 when it cannot start, said on
// standard error.
int serve(const Settings& settings);

}  // namespace many
