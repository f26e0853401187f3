// Every way the window can end leaves the terminal as it was found: the
// normal end, a signal, a fatal end of the run-time, an exception that nobody
// catches, and a terminal on which the window cannot start at all.
#include <gtest/gtest.h>

#include <csignal>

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
