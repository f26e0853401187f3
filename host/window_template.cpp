// The template and the server speak over one socket of packets, the
// template's standard input. A request is one packet: the window's command
// line after the program's name, each argument ended by a zero byte, with
// the window's two pipe ends (its standard input's and its standard
// output's) as rights. The answer is one packet of an int32: the window's
// process, or minus the errno of the failure.
//
// The template forks twice, so that the window is not its child: the middle
// process ends at once, and the window is taken up by the server, a
// subreaper, which waits for it and signals it as it would a child it had
// started itself.
#include "host/window_template.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "modcall/module_call.h"
#include "modcall/outside/kstp2210.h"
#include "modcall/outside/kstv2210.h"
#include "modcall/outside/lstp0870.h"
#include "modcall/outside/rlsk0417.h"
#include "modcall/outside/scrrun.h"
#include "modcall/outside/utbusy.h"
#include "modcall/outside/utgetdat.h"
#include "modcall/outside/uttaskrg.h"

namespace host::window_template {
namespace {

// consulta's command line as the template: no option a user would give.
constexpr std::string_view template_option = "--windows-template";
// What `ps` shows of the template (its name, at most 15 bytes) and, in
// place of the template's option, of a window.
constexpr const char* template_name = "window-template";
constexpr std::string_view window_word = "window";
// A request's arguments, a trace's path among them, fit in this.
constexpr std::size_t request_limit = 16384;

using Answer = std::int32_t;

// The window's ends of its two pipes.
constexpr std::size_t pipe_ends = 2;
using Rights = std::array<int, pipe_ends>;

struct RightsSpace {
  alignas(cmsghdr) char bytes[CMSG_SPACE(sizeof(Rights))];
};

// One packet's header, over `size` bytes at `data` and room for the rights.
struct Packet {
  iovec part;
  RightsSpace space{};
  msghdr message{};

  Packet(char* data, std::size_t size) : part{data, size} {
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = space.bytes;
    message.msg_controllen = sizeof space.bytes;
  }
  Packet(const Packet&) = delete;
  Packet& operator=(const Packet&) = delete;
};

void close_all(const Rights& fds) {
  for (const int fd : fds)
    if (fd >= 0) ::close(fd);
}

// ---- the template's side ----

struct Request {
  std::vector<std::string> args;
  Rights fds{-1, -1};
};

// The next request; false when the server has gone or asks in a way it
// never would.
bool receive(int control, Request& request) {
  std::vector<char> text(request_limit);
  Packet packet(text.data(), text.size());
  msghdr& message = packet.message;
  const ssize_t n = recvmsg(control, &message, MSG_CMSG_CLOEXEC);
  if (n <= 0) return false;
  const cmsghdr* rights = CMSG_FIRSTHDR(&message);
  if (rights == nullptr || rights->cmsg_level != SOL_SOCKET || rights->cmsg_type != SCM_RIGHTS ||
      rights->cmsg_len != CMSG_LEN(sizeof(Rights)))
    return false;
  std::memcpy(request.fds.data(), CMSG_DATA(rights), sizeof(Rights));
  if ((message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0 || text[n - 1] != '\0') {
    close_all(request.fds);
    return false;
  }
  for (const char* at = text.data(); at < text.data() + n; at += std::strlen(at) + 1)
    request.args.emplace_back(at);
  explicit_bzero(text.data(), static_cast<std::size_t>(n));
  return true;
}

// The template keeps nothing of a window once it has forked it: not its
// pipes, and not the bytes of its command line in memory it frees, which
// the next window would be forked with.
void forget(Request& request) {
  close_all(request.fds);
  for (auto& arg : request.args) explicit_bzero(arg.data(), arg.size());
}

void answer(int control, Answer value) { (void)send(control, &value, sizeof value, MSG_NOSIGNAL); }

// In the window: its pipes as its standard input and output, nothing else
// of the template's open, and its own command line.
void become_window(Request& request, int& argc, char**& argv) {
  const std::string program = argv[0];
  prctl(PR_SET_NAME, std::filesystem::path(program).filename().c_str());
  const std::size_t option_size = std::strlen(argv[1]);
  std::memset(argv[1], 0, option_size);
  window_word.copy(argv[1], std::min(option_size, window_word.size()));
  dup2(request.fds[0], STDIN_FILENO);
  dup2(request.fds[1], STDOUT_FILENO);
  close_range(STDERR_FILENO + 1, ~0U, 0);
  // Kept for the life of the window, as a command line is.
  static std::vector<std::string> args;
  static std::vector<char*> pointers;
  args = std::move(request.args);
  args.insert(args.begin(), program);
  pointers.assign(args.size() + 1, nullptr);
  std::ranges::transform(args, pointers.begin(), [](auto& arg) { return arg.data(); });
  argc = static_cast<int>(args.size());
  argv = pointers.data();
}

// What every window loads on its way to its first screen and back out,
// loaded here once: the front-end and the modules it calls, the data library
// with them, and the library of SQLite that the data library loads.
void load_what_every_window_loads() {
  using namespace outside;
  for (const std::string_view name : {Kstp2210::name, Lstp0870::name, Scrrun::name, Utgetdat::name,
                                      Utbusy::name, Kstv2210::name, Uttaskrg::name, Rlsk0417::name})
    modcall::preload(name);
  // Held for the template's life: a window keeps it as long once loaded.
  (void)dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_LOCAL);
}

bool is_socket(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace

void serve_if_asked(int& argc, char**& argv) {
  if (argc != 2 || argv[1] != template_option) return;
  if (!is_socket(STDIN_FILENO)) {
    std::fprintf(stderr, "consulta: %s is for consulta-web-many to start\n", argv[1]);
    std::exit(2);
  }
  prctl(PR_SET_NAME, template_name);
  load_what_every_window_loads();
  const int control = STDIN_FILENO;
  for (;;) {
    Request request;
    if (!receive(control, request)) std::exit(0);
    const pid_t middle = fork();
    if (middle == 0) {
      const pid_t window = fork();
      if (window == 0) return become_window(request, argc, argv);
      answer(control, window > 0 ? window : -errno);
      _exit(0);
    }
    const int failed = errno;
    forget(request);
    if (middle < 0)
      answer(control, -failed);
    else
      waitpid(middle, nullptr, 0);
  }
}

// ---- the server's side ----

Template::Template(std::string consulta, std::vector<std::string> environment)
    : consulta_(std::move(consulta)), environment_(std::move(environment)) {
  // The windows, orphaned by the template's middle process, become ours.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
}

Template::~Template() {
  if (control_ >= 0) ::close(control_);
  for (const auto& ours : waiting_) close_all(ours);
}

// The template as consulta-web-many once started every window: none of this
// process's descriptors but its socket, no signal it ignores.
bool Template::start() {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return false;
  std::vector<std::string> argv{consulta_, std::string(template_option)};
  const auto pointers = [](std::vector<std::string>& texts) {
    std::vector<char*> out(texts.size() + 1, nullptr);
    std::ranges::transform(texts, out.begin(), [](auto& t) { return t.data(); });
    return out;
  };
  auto args = pointers(argv);
  auto env = pointers(environment_);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(ends[1], STDIN_FILENO);
    close_range(STDERR_FILENO + 1, ~0U, 0);
    signal(SIGPIPE, SIG_DFL);
    execve(args[0], args.data(), env.data());
    _exit(127);
  }
  const int failed = errno;
  ::close(ends[1]);
  if (pid < 0) {
    ::close(ends[0]);
    errno = failed;
    return false;
  }
  pid_ = pid;
  control_ = ends[0];
  return true;
}

bool Template::ask(const std::vector<std::string>& args) {
  std::string text;
  for (const auto& arg : args) text.append(arg).push_back('\0');
  if (text.size() >= request_limit) {
    errno = E2BIG;
    return false;
  }
  if (control_ < 0 && !start()) return false;
  if (send(text)) return true;
  if (errno != EPIPE) return false;
  // The template has gone (it is waited for with the windows): a new one.
  give_up();
  return start() && send(text);
}

// The request, with the window's ends of two new pipes; the server's ends
// wait for the answer.
bool Template::send(const std::string& text) {
  int to[2];
  int from[2];
  if (pipe2(to, O_CLOEXEC) != 0) return false;
  if (pipe2(from, O_CLOEXEC) != 0) {
    const int failed = errno;
    close_all({to[0], to[1]});
    errno = failed;
    return false;
  }
  Packet packet(const_cast<char*>(text.data()), text.size());
  msghdr& message = packet.message;
  cmsghdr* rights = CMSG_FIRSTHDR(&message);
  rights->cmsg_level = SOL_SOCKET;
  rights->cmsg_type = SCM_RIGHTS;
  rights->cmsg_len = CMSG_LEN(sizeof(Rights));
  const Rights theirs{to[0], from[1]};
  std::memcpy(CMSG_DATA(rights), theirs.data(), sizeof(Rights));
  ssize_t put = -1;
  do put = sendmsg(control_, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
  while (put < 0 && errno == EINTR);
  const int failed = errno;
  close_all(theirs);
  if (put != static_cast<ssize_t>(text.size())) {
    close_all({to[1], from[0]});
    errno = put < 0 && failed != EAGAIN ? failed : EPIPE;
    return false;
  }
  waiting_.push_back({to[1], from[0]});
  return true;
}

std::optional<Window> Template::answer() {
  if (lost_ > 0) {
    --lost_;
    errno = EPIPE;
    return std::nullopt;
  }
  if (waiting_.empty()) {
    errno = EAGAIN;
    return std::nullopt;
  }
  Answer pid = 0;
  ssize_t n = -1;
  do n = recv(control_, &pid, sizeof pid, MSG_DONTWAIT);
  while (n < 0 && errno == EINTR);
  if (n < 0 && errno == EAGAIN) return std::nullopt;
  if (n != static_cast<ssize_t>(sizeof pid)) {
    give_up();
    return answer();
  }
  const auto ours = waiting_.front();
  waiting_.pop_front();
  if (pid <= 0) {
    close_all(ours);
    errno = pid < 0 ? -pid : EPIPE;
    return std::nullopt;
  }
  return Window{pid, ours[0], ours[1]};
}

// Every answer still awaited from it is lost with it, in its order.
void Template::give_up() {
  if (control_ < 0) return;
  ::close(control_);
  control_ = -1;
  kill(pid_, SIGKILL);
  retired_.push_back(pid_);
  for (const auto& ours : waiting_) close_all(ours);
  lost_ += waiting_.size();
  waiting_.clear();
}

bool Template::was_template(pid_t pid) {
  if (pid == pid_) return true;
  return std::erase(retired_, pid) > 0;
}

}  // namespace host::window_template
