// The call trace, for the people who maintain the application: one line for
// every call, load, unload and skip, appended to a file that several runs
// may share.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/runtime_internal.h"
#include "modcall/cp1252.h"

namespace modcall {

namespace detail {
bool trace_on = false;
}  // namespace detail

namespace internal {
namespace {

// Asked for by a file name, opened at its first line, when the host has set
// the roots and named the files it must not write into.
struct TraceState {
  // The environment can switch the trace on for any host.
  TraceState() {
    if (const char* p = std::getenv("APP_MODULE_TRACE"); p && *p) ask_trace(p);
  }
  void ask_trace(std::string_view file);
  bool open_trace();
  void trace_failure(const char* format, const char* detail);
  void write_trace(std::string_view line);
  void take_back(std::size_t written) const;

  std::string path;  // empty while no trace is asked for
  int fd = -1;
  bool failed = false;   // a line that was asked for did not reach the file
  char prefix[32] = "";  // "[pid] ", so that each run's lines can be told apart
  // Files the trace must never go to, with what each is to the run.
  std::vector<std::pair<std::string, std::string>> kept_out;
};

TraceState trace_state;

void append_field(std::string& line, const unsigned char* p, std::size_t width) {
  line += std::to_string(width);
  line += '"';
  for (std::size_t i = 0; i < width; ++i) {
    const unsigned char b = p[i];
    const auto c = cp1252::printable(b);
    if (b == '"' || b == '\\') {
      line += '\\';
      line += static_cast<char>(b);
    } else if (c) {
      cp1252::append_utf8(line, *c);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      line += hex;
    }
  }
  line += '"';
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The module root that holds `path`, if one does: both seen through every
// symbolic link, so that no spelling of a path reaches into a root.
std::optional<std::string> root_holding(const std::string& path) {
  char real[PATH_MAX];
  std::string full;
  if (realpath(path.c_str(), real) != nullptr) {
    full = real;
  } else {
    const auto slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    if (realpath(dir.c_str(), real) == nullptr) return std::nullopt;  // the open will say why
    full = std::string(real) + '/' + path.substr(slash == std::string::npos ? 0 : slash + 1);
  }
  for (const std::string& root : roots().dirs) {
    if (realpath(root.c_str(), real) == nullptr) continue;
    const std::string_view r = real;
    if (full.starts_with(r) && (r == "/" || (full.size() > r.size() && full[r.size()] == '/')))
      return root;
  }
  return std::nullopt;
}

void TraceState::ask_trace(std::string_view file) {
  if (fd >= 0) close(fd);
  fd = -1;
  path = file;
  detail::trace_on = !path.empty();
  // Calls through handles recorded before the trace was on must be traced too.
  if (detail::trace_on) renew_load_ids();
}

// One line on standard error, and no more trace: the run is marked as one
// whose trace is incomplete.
void TraceState::trace_failure(const char* format, const char* detail) {
  std::fprintf(stderr, format, path.c_str(), detail);
  std::fputc('\n', stderr);
  if (fd >= 0) close(fd);
  fd = -1;
  failed = true;
  detail::trace_on = false;
}

// Appends, never truncates: the file may hold other runs' lines, and a
// wrong name must not destroy what it names.
bool TraceState::open_trace() {
  struct stat target {};
  if (stat(path.c_str(), &target) == 0) {
    for (const auto& [file, what] : kept_out) {
      struct stat kept {};
      if (stat(file.c_str(), &kept) == 0 && same_file(kept, target)) {
        trace_failure("modcall: the call trace cannot go to %s: it is %s", what.c_str());
        return false;
      }
    }
  }
  if (const auto root = root_holding(path)) {
    trace_failure("modcall: the call trace cannot go to %s: it lies inside the module root %s",
                  root->c_str());
    return false;
  }
  // Without a wait: a FIFO that no one reads must not hold the run up.
  fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  struct stat named {};
  if (fd < 0 && errno == ENXIO && stat(path.c_str(), &named) == 0 && S_ISFIFO(named.st_mode)) {
    trace_failure("modcall: the call trace cannot go to %s: it is %s",
                  "a pipe that no one reads, not a regular file");
    return false;
  }
  if (fd < 0) {
    trace_failure("modcall: cannot open the call trace %s: %s", std::strerror(errno));
    return false;
  }
  // Only a regular file keeps lines whole and out of the way: a terminal
  // would be written over the window, a pipe or a device may take part of one.
  struct stat opened {};
  if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    trace_failure("modcall: the call trace cannot go to %s: it is %s",
                  S_ISCHR(opened.st_mode)    ? "a device (a terminal?), not a regular file"
                  : S_ISFIFO(opened.st_mode) ? "a pipe, not a regular file"
                                             : "not a regular file");
    return false;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::snprintf(prefix, sizeof prefix, "[%ld] ", static_cast<long>(getpid()));
  char started[64];
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  std::strftime(started, sizeof started, "run started %Y-%m-%dT%H:%M:%SZ\n", &utc);
  write_trace(std::string(prefix) + started);
  return fd >= 0;
}

// One write a line, so that the lines of processes tracing into one file
// never mix. A line is written whole or not at all: one that a full disk or
// a size limit cuts short is taken back, so that the next run's first line
// does not start in the middle of it.
void TraceState::write_trace(std::string_view line) {
  for (std::size_t done = 0; done < line.size();) {
    const ssize_t n = write(fd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int why = n < 0 ? errno : EIO;
      if (done > 0) take_back(done);
      trace_failure("modcall: cannot write the call trace %s: %s; the trace is incomplete",
                    std::strerror(why));
      return;
    }
    done += static_cast<std::size_t>(n);
  }
}

// The part of a line just appended, cut off again, unless another process
// has appended after it.
void TraceState::take_back(std::size_t written) const {
  const off_t end = lseek(fd, 0, SEEK_CUR);
  struct stat now {};
  if (end < static_cast<off_t>(written) || fstat(fd, &now) != 0 || now.st_size != end) return;
  [[maybe_unused]] const int cut = ftruncate(fd, end - static_cast<off_t>(written));
}

}  // namespace

void trace_text(const char* what, std::string_view name, std::string_view detail) {
  if (!detail::trace_on) return;
  std::string line = what;
  line += ' ';
  line += app::without_trailing_spaces(name);
  if (!detail.empty()) {
    line += ' ';
    line += detail;
  }
  line += '\n';
  detail::trace_call({line.data(), line.size()}, false, nullptr, 0, 0);
}

}  // namespace internal

using internal::append_field;
using internal::same_file;
using internal::trace_state;

void set_trace_file(std::string_view path) { trace_state.ask_trace(path); }

void keep_trace_out_of(std::string_view file, std::string_view what) {
  auto& [kept_file, kept_what] = trace_state.kept_out.emplace_back(file, what);
  struct stat open_one {
  }, kept{};
  if (trace_state.fd >= 0 && fstat(trace_state.fd, &open_one) == 0 &&
      stat(kept_file.c_str(), &kept) == 0 && same_file(open_one, kept))
    trace_state.trace_failure("modcall: the call trace cannot go to %s: it is %s",
                              kept_what.c_str());
}

bool trace_complete() noexcept { return !trace_state.failed; }

bool start_trace() {
  if (detail::trace_on && trace_state.fd < 0) trace_state.open_trace();
  return !trace_state.failed;
}

bool detail::trace_once(std::string_view line) {
  // Kept whether or not the trace is on: the answer tells a caller too
  // whether to say it elsewhere.
  static std::set<std::string, std::less<>> given;
  if (!given.emplace(line).second) return false;
  trace_call(line, false, nullptr, 0, 0);
  return true;
}

void detail::trace_call(std::string_view name, bool returning, const ArgView* args,
                        std::size_t count, ReturnCode rc) noexcept {
  if (!trace_on || (trace_state.fd < 0 && !trace_state.open_trace())) return;
  try {
    std::string line = trace_state.prefix;
    if (args == nullptr) {
      line += name;  // a load, unload or skip line, already formatted
    } else {
      line += returning ? "< " : "> ";
      line += app::without_trailing_spaces(name);
      if (returning) line += " rc=" + std::to_string(rc);
      for (std::size_t i = 0; i < count; ++i) {
        line += ' ';
        line += std::to_string(i + 1);
        line += ':';
        append_field(line, static_cast<const unsigned char*>(args[i].data), args[i].width);
      }
      line += '\n';
    }
    trace_state.write_trace(line);
  } catch (...) {
    // A line that cannot be built leaves the trace incomplete; the call goes on.
    trace_state.trace_failure(
        "modcall: cannot write the call trace %s: %s; the trace is incomplete", "out of memory");
  }
}

}  // namespace modcall
