// SCRRUN, the screen-set manager: serves any screen set that has a file
// beside the modules, on the terminal, to a browser or from a script, and
// returns on every event its window hands to the program.
#include <memory>
#include <string>
#include <vector>

#include "modcall/appscreen/screen.h"
#include "modcall/cp1252.h"
#include "modcall/outside/scrrun.h"
#include "platform/scrrun/actions.h"
#include "platform/scrrun/dialogue.h"
#include "platform/scrrun/screen_set.h"
#include "platform/scrrun/window.h"

namespace {

// A set once read, with its window's dialogue and look, kept for as long
// as the module stays loaded (nobody unloads it): a set named again goes
// on where it was, whatever other sets ran in between.
struct Served {
  Served(std::string_view n, scrrun::ScreenSet s) : name(n), set(std::move(s)), dialogue(set) {}
  std::string name;  // SC-SET-NAME's
  scrrun::ScreenSet set;
  scrrun::Dialogue dialogue;
  scrrun::WindowForm window;
};

// The sets served, one or two, looked through one by one: made with the
// first and never destroyed, as nothing of them is left to do at exit, where
// their destructors would only hand memory back; the pointer keeps them
// reachable to the end. A SCRRUN loaded and unloaded without serving a set
// leaves nothing behind (nothing unloads one that has served).
std::vector<std::unique_ptr<Served>>* served = nullptr;

// Declared as the module is loaded, for a script that checks its words when
// it meets them: the actions on any window's controls.
const struct DeclareControlActions {
  DeclareControlActions() { appscreen::declare_actions(scrrun::control_actions); }
} declare_control_actions;

// The words a set's file gives its keys, from the moment it is read.
void declare_key_words(const scrrun::ScreenSet& set) {
  std::vector<appscreen::ActionSpelling> words;
  for (const scrrun::Key& key : set.keys) words.push_back({key.script});
  appscreen::declare_actions(words);
}

// The dialogue cannot go on: the program's loop ends on END-FLAG.
void end_dialogue(outside::ScreenHead& head) {
  head.event_code.bytes[0] = outside::event::none;
  head.end_flag.set(outside::end_of_dialogue);
}

// The set that SC-SET-NAME names, read the first time it is named; nothing
// when it has no file or a broken one, which a message box has said in
// one line (the host repeats it on standard error when the window never
// opened).
Served* set_named(std::string_view name) {
  if (served == nullptr) served = new std::vector<std::unique_ptr<Served>>;
  for (const std::unique_ptr<Served>& set : *served)
    if (set->name == name) return set.get();
  const auto file = scrrun::screen_set_file(name);
  auto set = file ? scrrun::load_screen_set(*file)
                  : app::Result<scrrun::ScreenSet>(
                        app::Failure{"\"" + cp1252::to_utf8(name) + "\" names no screen set"});
  if (!set) {
    appscreen::message_box("SCRRUN", set.error());
    return nullptr;
  }
  declare_key_words(*set);
  return served->emplace_back(std::make_unique<Served>(name, std::move(*set))).get();
}

// `bytes` is the program's record, as large as the set's file says; a set
// that cannot be read ends the dialogue through the head alone.
void serve(outside::ScreenControl& control, char* bytes) {
  auto& head = *reinterpret_cast<outside::ScreenHead*>(bytes);
  Served* set = set_named(control.sc_set_name.trimmed());
  if (set == nullptr) return end_dialogue(head);
  if (!appscreen::available()) {
    std::fputs(
        "SCRRUN: no terminal to show the window on (standard input and output must be a "
        "terminal, or give a script)\n",
        stderr);
    return end_dialogue(head);
  }
  const scrrun::DataBlock data(bytes, set->set.record.size);
  scrrun::Dialogue& dialogue = set->dialogue;
  // A program that is done with its window continues the set with END-FLAG
  // "F": the dialogue ends there, and the set's next start is afresh.
  if (control.sc_action.equals(outside::continue_set) &&
      head.end_flag.equals(outside::end_of_dialogue)) {
    dialogue.stop();
    return appscreen::suspend();
  }
  if (dialogue.take_up(data)) return;
  while (!dialogue.run(data)) dialogue.take(appscreen::next_input(set->window.of(data, dialogue)));
  // The user has left the window: whatever the host prints now shows normally.
  if (head.end_flag.equals(outside::end_of_dialogue)) appscreen::suspend();
}

}  // namespace

// The entry declares its three parameters but not their widths: the data
// block is each caller's own record (outside::ScrrunFor checks that it
// begins with the head), whose size its set gives. SCREEN-EXTRA is never
// looked at.
MODCALL_DECLARE(3);
MODCALL_ENTRY SCRRUN(void* control, void* data, void* /*extra*/) {
  MODCALL_RUNNING(SCRRUN);
  serve(*static_cast<outside::ScreenControl*>(control), static_cast<char*>(data));
  return 0;
}
