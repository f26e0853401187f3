// The window on a real terminal, as a person uses it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/dialogue/tmux.h"
#include "tests/support/options.h"

namespace {

using dialogue_test::TempFile;
using dialogue_test::Tmux;

std::vector<std::string> rows_of(const std::string& screen) {
  std::vector<std::string> rows;
  for (std::size_t at = 0, next; at < screen.size(); at = next + 1) {
    next = screen.find('\n', at);
    if (next == std::string::npos) next = screen.size();
    rows.push_back(screen.substr(at, next - at));
  }
  return rows;
}

TEST(Terminal, AQueryFromStartToEndAsAPersonRunsIt) {
  if (!dialogue_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
  Tmux tmux(dialogue_test::consulta() + "; echo \"EXIT=$?\"; sleep 600");
  ASSERT_TRUE(tmux.started());

  ASSERT_TRUE(tmux.shows("Opções de consulta:"));
  const std::string first = tmux.screen();
  for (const auto& o : expected::options)
    EXPECT_NE(first.find(o.text), std::string::npos) << o.text;

  tmux.keys({"KS23A00012345", "Tab"});
  ASSERT_TRUE(tmux.shows("Refrigerador Frost Free 410 L Inox 220 V"));

  // F5 runs what is highlighted; no Enter is needed.
  for (int i = 0; i < 8; ++i) tmux.keys({"Down"});
  ASSERT_TRUE(tmux.shows("Opção escolhida: Status do Número de Série  [KSTP2239]"));

  tmux.keys({"F5"});
  ASSERT_TRUE(tmux.shows("Histórico de situações do número de série"));
  tmux.keys({"Enter"});
  ASSERT_TRUE(tmux.shows(
      [](const std::string& s) {
        return s.find("Histórico de situações") == std::string::npos &&
               s.find("> Opções de consulta:") != std::string::npos;
      },
      "the window again"));

  // Redrawn at the new size, in the middle, the footer right under it.
  tmux.resize(90, 30);
  ASSERT_TRUE(tmux.shows(
      [](const std::string& s) {
        const auto rows = rows_of(s);
        return rows.size() == 30 && rows[3].starts_with("      Consulta de Número") &&
               rows[26].starts_with("      F10 Sair");
      },
      "the window in the middle of 90 by 30"));

  tmux.keys({"Escape", "0"});  // F10 without a function key
  EXPECT_TRUE(tmux.shows("EXIT=0"));
}

TEST(Terminal, TheDetailWindowOpensOnTheNumberTheWindowHolds) {
  if (!dialogue_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
  Tmux tmux(dialogue_test::consulta() + "; sleep 600");
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.shows("Opções de consulta:"));
  tmux.keys({"KS22B00480017", "Tab"});  // the fourth number of the sample data
  ASSERT_TRUE(tmux.shows("Lavadora de Roupas"));
  tmux.keys({"F6"});
  ASSERT_TRUE(tmux.shows("Para trocar de número"));
  tmux.keys({"Enter"});  // as "OK": the number stays
  ASSERT_TRUE(tmux.shows("> Opções de consulta:"));
  const std::string screen = tmux.screen();
  EXPECT_NE(screen.find("[KS22B00480017  ]"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Lavadora de Roupas"), std::string::npos) << screen;
}

// Bytes as a terminal sends them, straight to the window.
std::vector<std::string> bytes(std::string_view text) {
  std::vector<std::string> args = {"-H"};
  for (const unsigned char c : text) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", c);
    args.emplace_back(hex);
  }
  return args;
}

TEST(Terminal, KeysAsTheCommonTerminalsSendThem) {
  if (!dialogue_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
  Tmux tmux(dialogue_test::consulta() + "; sleep 600", 80, 24);
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.shows("Opções de consulta:"));

  // Sequences and Alt keys that mean nothing here never reach the field;
  // small letters go in as capitals.
  tmux.keys(bytes("\x1b[99~"));
  tmux.keys({"M-x", "ks23a00012345"});
  ASSERT_TRUE(tmux.shows("[KS23A00012345  ]"));
  tmux.keys({"Tab"});
  ASSERT_TRUE(tmux.shows("Refrigerador Frost Free"));

  // An option's number chooses it.
  tmux.keys({"9"});
  ASSERT_TRUE(tmux.shows("Opção escolhida: Status do Número de Série  [KSTP2239]"));

  // Pasted text goes into the field; its Tab and line end act as no key.
  tmux.keys({"Tab", "C-u"});
  ASSERT_TRUE(tmux.shows("> Número de série:  [               ]"));
  tmux.paste("ks22b00480017\t\n");
  ASSERT_TRUE(tmux.shows("> Número de série:  [KS22B00480017  ]"));
  EXPECT_EQ(tmux.screen().find("Lavadora"), std::string::npos) << "not validated yet";
  tmux.keys({"C-u"});
  tmux.keys({"KS23A00012345", "Tab"});
  ASSERT_TRUE(tmux.shows("Refrigerador Frost Free"));

  // F1 as PuTTY sends it opens the help; "q" closes it.
  tmux.keys(bytes("\x1b[11~"));
  ASSERT_TRUE(tmux.shows("Ajuda: Consulta de Número de Série"));
  tmux.keys({"q"});
  ASSERT_TRUE(tmux.shows([](const std::string& s) { return s.find("Ajuda:") == std::string::npos; },
                         "the help closed"));

  // F8 moves the detail window's stretch to the end of the cadastro, and
  // End there goes to its last number.
  tmux.keys({"F6"});
  ASSERT_TRUE(tmux.shows("Para trocar de número"));
  tmux.keys({"F8"});
  ASSERT_TRUE(tmux.shows("*12 KSR-2301-001147  Refrigerador 410 L"));
  tmux.keys({"End", "Enter"});
  ASSERT_TRUE(tmux.shows("[KSR-2301-001147]"));

  // A page taller than the terminal says that it scrolls.
  tmux.keys({"F1"});
  ASSERT_TRUE(tmux.shows("Ajuda: Consulta de Número de Série"));
  tmux.resize(80, 12);
  ASSERT_TRUE(tmux.shows("rolar (linhas 1-"));
  tmux.keys({"PageDown"});
  ASSERT_TRUE(tmux.shows(
      [](const std::string& s) {
        return s.find("rolar (linhas") != std::string::npos &&
               s.find("rolar (linhas 1-") == std::string::npos;
      },
      "the page scrolled"));
}

TEST(Terminal, ASmallTerminalHidesNothingSilently) {
  if (!dialogue_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
  dialogue_test::TempDir broken;
  broken.broken_module("PGMS/KST/KSTP2231.so");
  Tmux tmux(dialogue_test::in_front_of_the_tree(broken.path()) + " " + dialogue_test::consulta() +
                "; sleep 600",
            80, 23);
  ASSERT_TRUE(tmux.started());
  // One row short: it says what it needs, and no key acts on the window
  // it hides; the window comes once it fits.
  ASSERT_TRUE(tmux.shows("A janela precisa de 80 colunas e 24 linhas"));
  tmux.keys({"KS23A00012345", "Tab", "F5", "F1"});
  // Read while the notice stands, not after the resize that follows.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  tmux.resize(80, 24);
  ASSERT_TRUE(tmux.shows("Lote de fabricação:"));
  const std::string fitted = tmux.screen();
  EXPECT_NE(fitted.find("> Número de série:  [               ]"), std::string::npos) << fitted;
  EXPECT_EQ(fitted.find("(KSTP2231)"), std::string::npos) << fitted;

  // Narrow: the help and a message box wrap their lines instead of cutting them.
  tmux.keys({"F1"});
  ASSERT_TRUE(tmux.shows("Ajuda: Consulta de Número de Série"));
  tmux.resize(50, 24);
  ASSERT_TRUE(tmux.shows("mostra a resposta e,"));
  tmux.keys({"Escape"});
  ASSERT_TRUE(tmux.shows("A janela precisa de 80 colunas"));
  tmux.resize(80, 24);
  ASSERT_TRUE(tmux.shows("Lote de fabricação:"));
  tmux.keys({"KS23A00012345", "Tab", "F5"});
  ASSERT_TRUE(tmux.shows("(KSTP2231)"));
  tmux.resize(50, 24);
  ASSERT_TRUE(tmux.shows(
      [](const std::string& s) {
        return s.find("(KSTP2231)") != std::string::npos &&
               s.find("A janela precisa") == std::string::npos;
      },
      "the box at 50 columns"));
}

TEST(Terminal, ALocaleWithoutUtf8GetsAsciiAndTheTerminalsOwnLines) {
  if (!dialogue_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
  for (const std::string locale : {"C", "POSIX"}) {
    SCOPED_TRACE(locale);
    Tmux tmux(
        "LANG=" + locale + " LC_ALL=" + locale + " " + dialogue_test::consulta() + "; sleep 600",
        80, 24);
    ASSERT_TRUE(tmux.started());
    ASSERT_TRUE(tmux.shows(" Consulta de Numero de Serie "));
    EXPECT_TRUE(tmux.shows("  Opcoes de consulta:"));
    const std::string screen = tmux.screen_with_attributes();
    EXPECT_NE(screen.find("\x0eqqqqqqqqqqqqqqqq"), std::string::npos) << screen;  // the rule
    EXPECT_NE(screen.find("\x0e-."), std::string::npos) << screen;  // the arrows of the keys
    // Typed text still reaches the fields.
    tmux.keys({"KS23A00012345", "Tab"});
    EXPECT_TRUE(tmux.shows("Refrigerador Frost Free"));
  }
}

// A click of the mouse's button (0 the left one, 64 and 65 the wheel, which
// has no release) at column `x` and row `y` from 0, as an xterm reports it.
std::vector<std::string> mouse(int button, int x, int y) {
  const auto report = [&](int b) {
    return std::string{'\x1b',
                       '[',
                       'M',
                       static_cast<char>(32 + b),
                       static_cast<char>(33 + x),
                       static_cast<char>(33 + y)};
  };
  constexpr int release = 3;
  return bytes(button < 64 ? report(button) + report(release) : report(button));
}

TEST(Terminal, TheMouseChoosesFocusesPressesAndScrolls) {
  if (!dialogue_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
  Tmux tmux(dialogue_test::consulta() + " --serial KS23A00012345; sleep 600", 80, 24);
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.shows("Opções de consulta:"));

  tmux.keys(mouse(0, 10, 12));  // the ninth option
  ASSERT_TRUE(tmux.shows("Opção escolhida: Status do Número de Série  [KSTP2239]"));
  EXPECT_TRUE(tmux.shows("> Opções de consulta:"));
  tmux.keys(mouse(0, 23, 2));  // in the serial-number field, after "KS"
  ASSERT_TRUE(tmux.shows("> Número de série:"));
  tmux.keys({"X"});
  ASSERT_TRUE(tmux.shows("[KSX23A00012345 ]"));

  // The hint of a key presses it; the wheel scrolls a page.
  const std::string screen = tmux.screen();
  const auto hint = screen.find("F1 Ajuda ");
  ASSERT_NE(hint, std::string::npos);
  const int column = static_cast<int>(hint - screen.rfind('\n', hint) - 1);
  tmux.keys(mouse(0, column + 1, 22));
  ASSERT_TRUE(tmux.shows("Ajuda: Consulta de Número de Série"));
  tmux.resize(80, 12);
  ASSERT_TRUE(tmux.shows("rolar (linhas 1-"));
  tmux.keys(mouse(65, 5, 5));
  ASSERT_TRUE(tmux.shows("rolar (linhas 2-"));
}

// A terminal that is not UTF-8 cannot be had in tmux, so what the window
// writes under a Latin-1 locale is read as it leaves the program.
TEST(Terminal, ALatin1LocaleGetsItsAccentsAndTheTerminalsOwnLines) {
  if (!dialogue_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
  dialogue_test::TempDir locales;
  const std::string locale = "pt_BR.ISO-8859-1";
  if (dialogue_test::run(
          {"/usr/bin/localedef", "-i", "pt_BR", "-f", "ISO-8859-1", locales.path() + "/" + locale})
          .status != 0)
    GTEST_SKIP() << "no Latin-1 locale can be made here";
  TempFile raw;
  Tmux tmux("read go; LOCPATH=" + locales.path() + " LANG=" + locale + " LC_ALL=" + locale + " " +
            dialogue_test::consulta() + "; sleep 600");
  ASSERT_TRUE(tmux.started());
  tmux.record_output(raw.path());
  tmux.keys({"Enter"});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  const auto complete = [](const std::string& out) {
    return out.find("KSTP2210") != std::string::npos && out.find("\x0eqqqq") != std::string::npos;
  };
  while (!complete(raw.read()) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const std::string out = raw.read();
  ASSERT_TRUE(complete(out)) << out;
  EXPECT_NE(out.find("Consulta de N\xFAmero de S\xE9rie"), std::string::npos) << out;
  EXPECT_EQ(out.find("\xC3"), std::string::npos) << "no UTF-8";
}

std::string consulta_under(const std::string& term, const std::string& args = "") {
  return "TERM=" + term + " " + dialogue_test::consulta() + " " + args + "; sleep 600";
}

// Esc and then a digit, as a person types them: in the window the wait for
// the digit shows; on a page or a list the Esc acts at once, and the digit
// after it belongs to it instead of landing in the window that follows.
TEST(Terminal, EscAndADigitAsTypedOnEveryScreen) {
  if (!dialogue_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
  Tmux tmux(dialogue_test::consulta() + " --serial KS23A00012345; sleep 600", 80, 24);
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.shows("Opções de consulta:"));
  tmux.keys({"Escape"});
  ASSERT_TRUE(tmux.shows("Esc: agora o número da tecla"));
  tmux.keys({"1"});
  ASSERT_TRUE(tmux.shows("Ajuda: Consulta de Número de Série"));
  tmux.keys({"Escape"});
  ASSERT_TRUE(tmux.shows("> Número de série:"));

  const struct {
    const char* key;
    const char* shown;
  } screens[] = {{"F1", "Ajuda: Consulta de Número de Série"}, {"F6", "Para trocar de número"}};
  for (const auto& s : screens) {
    SCOPED_TRACE(s.key);
    tmux.keys({s.key});
    ASSERT_TRUE(tmux.shows(s.shown));
    tmux.keys({"Escape"});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    tmux.keys({"0"});  // Esc 0: F10 closes a page or a list as Esc does
    ASSERT_TRUE(tmux.shows("> Número de série:"));
    tmux.keys({"Tab"});
    ASSERT_TRUE(tmux.shows("> Opções de consulta:"));
    const std::string screen = tmux.screen();
    EXPECT_NE(screen.find("[KS23A00012345  ]"), std::string::npos) << screen;
    tmux.keys({"Tab"});
    ASSERT_TRUE(tmux.shows("> Número de série:"));
  }
}

// A paste holds a Tab and a line end: in brackets they act as no key, and
// the "-" typed after it still goes into the field.
testing::AssertionResult pastes_as_text(Tmux& tmux) {
  tmux.paste("ks22b00480017\t\n");
  tmux.keys({"-"});
  return tmux.shows("> Número de série:  [KS22B00480017- ]");
}

TEST(Terminal, APasteIsTextOnEveryEmulatedTerminalType) {
  if (!dialogue_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
  for (const std::string term :
       {"screen", "screen-256color", "tmux", "tmux-256color", "linux", "vt100", "xterm"}) {
    SCOPED_TRACE(term);
    Tmux tmux(consulta_under(term), 80, 24);
    ASSERT_TRUE(tmux.started());
    ASSERT_TRUE(tmux.shows("Opções de consulta:"));
    EXPECT_TRUE(pastes_as_text(tmux));
  }
}

// A paste far longer than the field is cut where the field is full, at
// once: the key typed after it acts as soon as the field is drawn.
TEST(Terminal, ALongPasteIsCutAtTheFieldsWidth) {
  if (!dialogue_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
  const std::string file = testing::TempDir() + "long-paste-" + std::to_string(getpid());
  std::ofstream(file) << std::string(266 * 1024, '7');
  Tmux tmux(consulta_under("xterm"), 80, 24);
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.shows("Opções de consulta:"));
  tmux.paste_file(file);
  tmux.keys({"BSpace"});
  EXPECT_TRUE(tmux.shows("> Número de série:  [77777777777777 ]"));
  std::filesystem::remove(file);
}

TEST(Terminal, APasteIsTextAfterCtrlZAndFg) {
  if (!dialogue_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
  // Job control needs an interactive shell, whose line editor turns the
  // bracketed paste off and on around its prompt.
  Tmux tmux("env -i PATH=/usr/bin:/bin TERM=xterm-256color bash --norc --noprofile -i", 80, 24);
  ASSERT_TRUE(tmux.started());
  tmux.keys({"LANG=C.UTF-8 " + dialogue_test::consulta(), "Enter"});
  ASSERT_TRUE(tmux.shows("Opções de consulta:"));
  tmux.keys({"C-z"});
  ASSERT_TRUE(tmux.shows("Stopped"));
  tmux.keys({"fg", "Enter"});
  ASSERT_TRUE(tmux.shows("Opções de consulta:"));
  EXPECT_TRUE(pastes_as_text(tmux));
}

// Home and End as each terminal sends them, under every terminal type;
// Ctrl-S does not stop the output; a mouse report where the mouse is off
// (vt100) is no text.
TEST(Terminal, HomeAndEndInEverySpellingUnderEveryType) {
  if (!dialogue_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
  const std::pair<const char*, const char*> spellings[] = {
      {"\x1b[1~", "\x1b[4~"}, {"\x1b[7~", "\x1b[8~"}, {"\x1bOH", "\x1bOF"}, {"\x1b[H", "\x1b[F"}};
  for (const std::string term :
       {"xterm", "xterm-256color", "screen", "tmux-256color", "linux", "vt100"}) {
    SCOPED_TRACE(term);
    Tmux tmux(consulta_under(term), 80, 24);
    ASSERT_TRUE(tmux.started());
    ASSERT_TRUE(tmux.shows("Opções de consulta:"));
    tmux.keys({"C-s", "K"});
    ASSERT_TRUE(tmux.shows("[K              ]"));
    for (const auto& [home, end] : spellings) {
      tmux.keys(bytes(home));
      tmux.keys({"X"});
      tmux.keys(bytes(end));
      tmux.keys({"Y"});
    }
    tmux.keys(bytes("\x1b[M A1"));
    tmux.keys({"Z"});
    EXPECT_TRUE(tmux.shows("[XXXXKYYYYZ     ]"));
  }
}

// Where colours are, the focused control shows in colour, and the field
// stands out only while it has the focus.
TEST(Terminal, TheFocusShowsInColour) {
  if (!dialogue_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
  Tmux tmux(consulta_under("screen"), 80, 24);
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.shows("Opções de consulta:"));
  const auto row_with = [&](const std::string& text) {
    const std::string screen = tmux.screen_with_attributes();
    for (const auto& row : rows_of(screen))
      if (row.find(text) != std::string::npos) return row;
    return std::string();
  };
  EXPECT_NE(row_with("Número de série:").find("44m"), std::string::npos);
  tmux.keys({"Tab"});
  ASSERT_TRUE(tmux.shows("> Opções de consulta:"));
  const std::string field = row_with("Número de série:");
  EXPECT_EQ(field.find("44m"), std::string::npos) << field;
  EXPECT_EQ(field.find("7m"), std::string::npos) << field;
  EXPECT_NE(row_with("*1").find("44m"), std::string::npos);
}

// On a narrow terminal a list's items end in "…" where they are cut and
// the list says where its highlight is; a page's scroll hint keeps its
// numbers.
TEST(Terminal, ANarrowTerminalCutsWithAnEllipsisAndKeepsTheNumbers) {
  if (!dialogue_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
  Tmux tmux(dialogue_test::consulta() + " --serial KS23A00012345; sleep 600", 80, 24);
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.shows("Opções de consulta:"));
  // The detail window is a window of its own set: too narrow a terminal
  // says what it needs, and the window comes back as it was.
  tmux.keys({"F6"});
  ASSERT_TRUE(tmux.shows("Para trocar de número"));
  tmux.resize(60, 40);
  ASSERT_TRUE(tmux.shows("A janela precisa de 80 colunas"));
  tmux.resize(80, 24);
  EXPECT_TRUE(tmux.shows("cadastro: 7/12"));
  tmux.keys({"Down"});
  EXPECT_TRUE(tmux.shows("cadastro: 8/12"));
  tmux.keys({"Escape"});
  ASSERT_TRUE(tmux.shows("Lote de fabricação:"));
  EXPECT_TRUE(tmux.shows("[KS23A00012345  ]")) << "Esc leaves the number as it was";
  tmux.keys({"F1"});
  ASSERT_TRUE(tmux.shows("Ajuda: Consulta de Número de Série"));
  tmux.resize(40, 10);
  EXPECT_TRUE(tmux.shows("(linhas 1-"));
}

}  // namespace
