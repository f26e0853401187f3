// Every way the window can end leaves the terminal as it was found: the
// normal end, a signal, a fatal end of the run-time, an exception that nobody
// catches, and a terminal on which the window cannot start at all.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>

#include "tests/dialogue/process.h"
#include "tests/dialogue/tmux.h"

namespace {

using dialogue_test::consulta_then_report;
using dialogue_test::TempDir;
using dialogue_test::TempFile;
using dialogue_test::Tmux;

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(Endings, AFatalEndGivesTheTerminalBackBeforeItsOneLine) {
  if (!dialogue_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
  TempDir broken;
  broken.broken_module("PGMS/UTABOUT.so");
  const struct {
    const char* what;
    std::string root;
    std::vector<std::string> keys;
    std::string line;
    std::string status;
  } cases[] = {
      {"a module that cannot be loaded",
       broken.path(),
       {"F9"},
       "modcall: cannot call module \"PGMS\\UTABOUT.DLL\": not a module: " + broken.path() +
           "/PGMS/UTABOUT.so",
       "EXIT=1"},
      {"an exception that reaches the host",
       DIALOGUE_MODULE_TREE,
       {"F9"},
       "consulta: the about box cannot be shown",
       "EXIT=1"},
      {"SIGQUIT from the keyboard", APP_MODULE_TREE, {"C-\\"}, "", "EXIT=131"},
      {"a module that ends the process itself",
       DIALOGUE_EXITING_TREE,
       {"F9"},
       "modcall: module \"PGMS\\UTABOUT.DLL\" ended the run itself (exit status 0) instead of "
       "returning",
       "EXIT=5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Tmux tmux(consulta_then_report(dialogue_test::in_front_of_the_tree(c.root)));
    ASSERT_TRUE(tmux.started());
    ASSERT_TRUE(tmux.shows("Opções de consulta:"));
    tmux.keys(c.keys);
    ASSERT_TRUE(tmux.shows("MODES="));
    const std::string screen = tmux.screen();
    EXPECT_NE(screen.find(c.status), std::string::npos) << screen;
    EXPECT_NE(screen.find("MODES=same"), std::string::npos) << screen;
    // The window is gone: the line was written on the terminal given back.
    EXPECT_EQ(screen.find("Opções de consulta:"), std::string::npos) << screen;
    if (!c.line.empty()) {
      EXPECT_EQ(count(screen, c.line), 1u) << screen;
    }
  }
}

// Whether a line of the trace, after its "[pid] ", starts with `start`.
bool traced(const std::string& trace, const std::string& start) {
  return trace.find("] " + start) != std::string::npos;
}

// A trace named onto the terminal itself is refused before the window is
// drawn over.
TEST(Endings, ATraceOntoTheTerminalIsRefusedBeforeTheWindow) {
  if (!dialogue_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
  Tmux tmux(consulta_then_report("", "--trace /dev/tty"));
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.shows("MODES="));
  const std::string screen = tmux.screen();
  EXPECT_EQ(count(screen, "modcall: the call trace cannot go to /dev/tty: it is a device"), 1u)
      << screen;
  EXPECT_NE(screen.find("EXIT=3"), std::string::npos) << screen;
  EXPECT_NE(screen.find("MODES=same"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Opções de consulta:"), std::string::npos) << screen;
}

TEST(Endings, ASignalEndsTheScreenSetAsF10DoesAndExitsWithItsNumber) {
  if (!dialogue_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
  const struct {
    int signo;
    bool from_keyboard;  // Ctrl-C; the others are sent to the process
  } cases[] = {{SIGINT, true}, {SIGTERM, false}, {SIGHUP, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signo);
    TempFile trace, pid;
    Tmux tmux(consulta_then_report("APP_MODULE_TRACE=" + trace.path() + " sh -c 'echo $$ >" +
                                   pid.path() + "; exec \"$0\"'"));
    ASSERT_TRUE(tmux.started());
    ASSERT_TRUE(tmux.shows("Opções de consulta:"));
    if (c.from_keyboard)
      tmux.keys({"C-c"});
    else
      ASSERT_EQ(kill(std::stoi(pid.read()), c.signo), 0);
    ASSERT_TRUE(tmux.shows("MODES="));
    const std::string screen = tmux.screen();
    EXPECT_NE(screen.find("EXIT=" + std::to_string(128 + c.signo)), std::string::npos) << screen;
    EXPECT_NE(screen.find("MODES=same"), std::string::npos) << screen;
    // The shutdown ran: the registry heard of the end and the lock was released.
    EXPECT_TRUE(traced(trace.read(), "> PGMS\\UTTASKRG.DLL 1:1\"E\""));
    EXPECT_TRUE(traced(trace.read(), "> PGMS\\RLS\\RLSK0417.DLL 1:1\"1\""));
  }
}

TEST(Endings, ASecondSignalWhileTheWindowEndsEndsItAtOnce) {
  if (!dialogue_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
  TempFile pid;
  Tmux tmux(consulta_then_report(dialogue_test::in_front_of_the_tree(DIALOGUE_SLOW_TREE) +
                                 " sh -c 'echo $$ >" + pid.path() + "; exec \"$0\"'"));
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.shows("Opções de consulta:"));
  ASSERT_EQ(kill(std::stoi(pid.read()), SIGTERM), 0);
  ASSERT_TRUE(tmux.shows("RELEASING THE LOCK"));  // the shutdown has begun, and waits
  ASSERT_EQ(kill(std::stoi(pid.read()), SIGTERM), 0);
  ASSERT_TRUE(tmux.shows("MODES="));
  const std::string screen = tmux.screen();
  EXPECT_NE(screen.find("EXIT=143"), std::string::npos) << screen;
  EXPECT_NE(screen.find("MODES=same"), std::string::npos) << screen;
}

// The flavours without a terminal, each stopped where it waits: the browser
// flavour for the browser, a script in a query module that waits for the
// signal. The module tree of each is searched in front of the production one.
struct Flavour {
  const char* name;
  std::vector<std::string> args;  // after consulta
  const char* tree;
  const char* waits;  // on standard error or in the trace, once it waits
};

const Flavour no_terminal[] = {
    {"browser", {"--web", "0"}, DIALOGUE_MODULE_TREE, "> SCRRUN"},
    {"script", {"--script", "SCRIPT"}, DIALOGUE_WAITING_TREE, "QUERYING"},
};

// consulta in `flavour`, its trace in `trace`, with `more_tree` in front.
std::unique_ptr<dialogue_test::Running> start(const Flavour& flavour, const TempFile& trace,
                                              const TempFile& script,
                                              const std::string& more_tree = "") {
  std::vector<std::string> args{dialogue_test::consulta(), "--trace", trace.path()};
  for (const auto& a : flavour.args) args.push_back(a == "SCRIPT" ? script.path() : a);
  const std::string root = more_tree.empty() ? flavour.tree : more_tree + ":" + flavour.tree;
  return std::make_unique<dialogue_test::Running>(
      args, std::vector<std::string>{dialogue_test::in_front_of_the_tree(root)});
}

// Until `part` is on standard error or in the trace, ten seconds at most.
bool waits(const dialogue_test::Running& window, const TempFile& trace, const std::string& part) {
  for (int i = 0; i < 500; ++i) {
    if (trace.read().find(part) != std::string::npos) return true;
    if (window.says_now(part)) return true;
    usleep(20'000);
  }
  return false;
}

constexpr const char* query_script = "type KS23A00012345\nleave\nchoose 9\nquery\nok\nquit\n";

TEST(Endings, ASignalEndsTheWindowWithoutATerminalAsF10DoesAndExitsWithItsNumber) {
  for (const Flavour& flavour : no_terminal) {
    for (const int signo : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(flavour.name) + " " + std::to_string(signo));
      TempFile trace, script(query_script);
      auto window = start(flavour, trace, script);
      ASSERT_TRUE(waits(*window, trace, flavour.waits));
      ASSERT_EQ(kill(window->pid(), signo), 0);
      const auto outcome = window->wait();
      EXPECT_EQ(outcome.signal, 0);
      EXPECT_EQ(outcome.status, 128 + signo) << outcome.err;
      EXPECT_TRUE(traced(trace.read(), "> PGMS\\UTTASKRG.DLL 1:1\"E\""));
      EXPECT_TRUE(traced(trace.read(), "> PGMS\\RLS\\RLSK0417.DLL 1:1\"1\""));
      EXPECT_TRUE(traced(trace.read(), "< PGMS\\KST\\KSTP2210.DLL rc=0"));
    }
  }
}

TEST(Endings, ASecondSignalEndsTheWindowWithoutATerminalAtOnce) {
  for (const Flavour& flavour : no_terminal) {
    SCOPED_TRACE(flavour.name);
    TempFile trace, script(query_script);
    auto window = start(flavour, trace, script, DIALOGUE_SLOW_TREE);
    ASSERT_TRUE(waits(*window, trace, flavour.waits));
    ASSERT_EQ(kill(window->pid(), SIGTERM), 0);
    ASSERT_TRUE(window->says("RELEASING THE LOCK"));  // the shutdown has begun, and waits
    ASSERT_EQ(kill(window->pid(), SIGTERM), 0);
    // Once the screen set has ended, the host's own action for it (here the
    // default) ends the process; a shell tells both apart from nothing.
    const auto outcome = window->wait();
    EXPECT_TRUE(outcome.status == 143 || outcome.signal == SIGTERM) << outcome.err;
    // Where it stood: the release never came back.
    EXPECT_FALSE(traced(trace.read(), "< PGMS\\RLS\\RLSK0417.DLL")) << trace.read();
  }
}

TEST(Endings, ATerminalThatCannotDrawTheWindowIsRefusedAtOnce) {
  if (!dialogue_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
  for (const std::string type : {"dumb", "no-such-terminal"}) {
    SCOPED_TRACE(type);
    Tmux tmux(consulta_then_report("TERM=" + type));
    ASSERT_TRUE(tmux.started());
    ASSERT_TRUE(tmux.shows("MODES="));
    const std::string screen = tmux.screen();
    EXPECT_EQ(count(screen, "consulta: the terminal type \"" + type + "\" (TERM)"), 1u) << screen;
    EXPECT_NE(screen.find("EXIT=1"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Consulta de Número de Série"), std::string::npos) << screen;
  }
}

// Any host, not only consulta: leaving the window gives the terminal back,
// so that what the host writes next shows as it should.
TEST(Endings, LeavingTheWindowGivesTheTerminalBackToAnyHost) {
  if (!dialogue_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
  // The shell outlives a Ctrl-C of its own, to say how the host ended.
  Tmux tmux("trap true INT; " + std::string(PLAIN_HOST_PATH) + "; echo \"EXIT=$?\"; sleep 600");
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.shows("Opções de consulta:"));
  tmux.keys({"F10"});
  ASSERT_TRUE(tmux.shows("AFTER THE WINDOW: MODES="));
  const std::string screen = tmux.screen();
  EXPECT_NE(screen.find("AFTER THE WINDOW: MODES=same"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Opções de consulta:"), std::string::npos) << screen;
  // Ctrl-C is the host's again: by default it ends the process.
  tmux.keys({"C-c"});
  EXPECT_TRUE(tmux.shows("EXIT=130"));
}

}  // namespace

namespace {

// A copy of a module tree, so that a test may overwrite one of its files.
std::string copy_of_tree(const std::string& from, const TempDir& to) {
  std::filesystem::copy(from, to.path(), std::filesystem::copy_options::recursive);
  return to.path();
}

// Overwrites a file in place, byte for byte, with zeros, as a copy over a
// module that is loaded would.
void overwrite_in_place(const std::string& path) {
  const auto size = std::filesystem::file_size(path);
  std::ofstream(path, std::ios::in | std::ios::out | std::ios::binary)
      .write(std::string(size, '\0').data(), static_cast<std::streamsize>(size));
}

// Every way a run ends but the normal one: a status other than 0, one line
// on standard error that says what happened, and the trace whole.
TEST(Endings, EveryEndingOtherThanTheNormalOneSaysWhatHappened) {
  TempDir fifo_dir, replaced;
  const std::string fifo = fifo_dir.path() + "/trace";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string module_line = "modcall: module \"PGMS\\KST\\KSTP2239.DLL\"";
  const struct {
    const char* what;
    std::vector<std::string> args;  // after consulta; SCRIPT is the query script
    std::string root;               // in front of the production tree
    int status;
    std::string line;
  } cases[] = {
      {"a module that calls exit",
       {"--script", "SCRIPT"},
       DIALOGUE_EXITING_TREE,
       5,
       module_line + " ended the run itself (exit status 0) instead of returning\n"},
      {"a serial number not in the cadastro",
       {"--script", "SCRIPT", "--serial", "KS99Z99999999"},
       "",
       4,
       "consulta: the window did not open: Número de série não encontrado no cadastro.\n"},
      {"a number too short to be one",
       {"--script", "SCRIPT", "--serial", "KS23"},
       "",
       4,
       "consulta: the window did not open: Número de série inválido"},
      {"a trace onto a FIFO that no one reads",
       {"--script", "SCRIPT", "--trace", fifo},
       "",
       3,
       "modcall: the call trace cannot go to " + fifo +
           ": it is a pipe that no one reads, not a regular file\n"},
      {"a trace onto a device",
       {"--script", "SCRIPT", "--trace", "/dev/full"},
       "",
       3,
       "modcall: the call trace cannot go to /dev/full: it is a device (a terminal?), not a "
       "regular file\n"},
      {"a trace onto the screens a script prints",
       {"--script", "SCRIPT", "--trace", "/dev/stdout"},
       "",
       3,
       "modcall: the call trace cannot go to /dev/stdout: it is the standard output\n"},
      {"a script that never ends",
       {"--script", "/dev/zero"},
       "",
       2,
       "consulta: the script /dev/zero is larger than 16 MiB: it is not a script\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFile script(query_script), trace;
    std::vector<std::string> args{dialogue_test::consulta()};
    for (const auto& a : c.args) args.push_back(a == "SCRIPT" ? script.path() : a);
    std::vector<std::string> env{"APP_MODULE_TRACE=" + trace.path()};
    if (!c.root.empty()) env.push_back(dialogue_test::in_front_of_the_tree(c.root));
    const auto outcome = dialogue_test::run(args, env);
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    EXPECT_TRUE(outcome.err.starts_with(c.line)) << outcome.err;
    EXPECT_EQ(count(outcome.err, "\n"), 1u) << outcome.err;
  }
}

TEST(Endings, AModuleThatEndsTheProcessLeavesTheTraceWholeAndNamesItselfThere) {
  TempFile script(query_script), trace;
  const auto outcome = dialogue_test::run(
      {dialogue_test::consulta(), "--script", script.path(), "--trace", trace.path()},
      {dialogue_test::in_front_of_the_tree(DIALOGUE_EXITING_TREE)});
  EXPECT_EQ(outcome.status, 5);
  const std::string text = trace.read();
  EXPECT_TRUE(traced(text, "> PGMS\\KST\\KSTP2239.DLL "));
  EXPECT_TRUE(text.ends_with(
      "] end PGMS\\KST\\KSTP2239.DLL (the module ended the process with status 0)\n"))
      << text;
}

// A full disk (here a file-size limit, its signal ignored) takes no half
// line: the next run's first line starts a line of its own.
TEST(Endings, ATraceLineIsWrittenWholeOrNotAtAll) {
  TempFile script(query_script), trace;
  const auto outcome = dialogue_test::run(
      {"/bin/sh", "-c", "ulimit -f 1; trap '' XFSZ; exec \"$0\" --script \"$1\" --trace \"$2\"",
       dialogue_test::consulta(), script.path(), trace.path()});
  EXPECT_EQ(outcome.status, 3) << outcome.err;
  EXPECT_NE(outcome.err.find("the trace is incomplete"), std::string::npos) << outcome.err;
  const std::string text = trace.read();
  ASSERT_FALSE(text.empty());
  EXPECT_LE(text.size(), 512u);
  EXPECT_TRUE(text.ends_with('\n')) << text;
}

// The run-time names the module from what it holds, not from the module's
// pages, which the new file fills.
TEST(Endings, AModuleOverwrittenWhileLoadedIsNamedByTheRunTime) {
  TempDir tree;
  const std::string root = copy_of_tree(DIALOGUE_REPLACED_SOURCE, tree);
  TempFile script(query_script);
  dialogue_test::Running window({dialogue_test::consulta(), "--script", script.path()},
                                {dialogue_test::in_front_of_the_tree(root),
                                 // A sanitizer would take the signal for its own report.
                                 "ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigill=0"});
  ASSERT_TRUE(window.says("QUERYING"));
  overwrite_in_place(root + "/PGMS/KST/KSTP2239.so");
  const auto outcome = window.wait();
  EXPECT_NE(outcome.signal, 0) << outcome.err;
  EXPECT_NE(outcome.err.find("modcall: module \"PGMS\\KST\\KSTP2239.DLL\" crashed: "),
            std::string::npos)
      << outcome.err;
}

TEST(Endings, ASignalSentFromOutsideIsReportedAsSuch) {
  TempFile script(query_script), trace;
  auto window = start(no_terminal[1], trace, script);
  ASSERT_TRUE(waits(*window, trace, "QUERYING"));
  ASSERT_EQ(kill(window->pid(), SIGABRT), 0);
  const auto outcome = window->wait();
  EXPECT_EQ(outcome.signal, SIGABRT);
  EXPECT_EQ(outcome.err,
            "QUERYING\nmodcall: the run was ended by abort (SIGABRT) sent by process " +
                std::to_string(getpid()) + "\n");
}

}  // namespace
