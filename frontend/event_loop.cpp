// The dialogue with the screen set: SCRRUN returns on every event with its
// code and object in SCREEN-DATA, and the front-end acts on it.
#include "frontend/kstp2210.h"
#include "modcall/outside/scrrun.h"
#include "modcall/outside/utabout.h"
#include "modcall/outside/utbusy.h"
#include "modcall/outside/utctxhlp.h"
#include "modcall/outside/utmanual.h"

namespace frontend {

// Only the screen set ends the dialogue, with an upper-case "F"; a failed
// start-up has set it before the first pass.
void EntryCall::event_loop() {
  while (!data_.end_flag.equals(outside::end_of_dialogue)) one_event();
}

// The handler of the event that sets "F" still runs, as does the status check.
void EntryCall::one_event() {
  f_.return_code =
      outside::Scrrun::call(calls_.scrrun, f_.screen_control, f_.screen_data, f_.screen_extra);
  switch (data_.event_code.bytes[0]) {
    case outside::event::refresh:
      refresh();
      break;
    case outside::event::help:
      help();
      break;
    case outside::event::ctx_help:
      ctx_help();
      break;
    case outside::event::object:
      object_event();
      break;
    case outside::event::process:
      process();
      break;
    case outside::event::message:
      fetch_message_text();
      break;
    default:
      break;
  }
  status_check();
}

// The first name equal in all 18 bytes wins.
void EntryCall::object_event() {
  const auto& name = data_.object_name;
  if (name.equals(object::about))
    about();
  else if (name.equals(object::detail_window))
    open_detail();
  else if (name.equals(object::serial_number))
    validate();
  else if (name.equals(object::option_selector))
    lookup();
  else if (name.equals(object::level_check))
    level_check();
}

void EntryCall::refresh() {
  show_busy();
  if (data_.object_name.equals(object::principal))
    first_load();
  else if (data_.object_name.equals(object::main_window))
    load_list();
  hide_busy();
}

void EntryCall::show_busy() {
  f_.call_function.set(outside::Utbusy::show);
  data_.msg_number.set(outside::Utbusy::please_wait);
  f_.return_code = outside::Utbusy::call(calls_.busy, f_.call_function, data_.msg_number);
  restore_screen_set();
}

// The hide passes MSG-NUMBER as the show left it; the unload makes every
// show meet the indicator freshly loaded.
void EntryCall::hide_busy() {
  f_.call_function.set(outside::Utbusy::hide);
  f_.return_code = outside::Utbusy::call(calls_.busy, f_.call_function, data_.msg_number);
  restore_screen_set();
  outside::Utbusy::unload();
}

// After a module that shows screens of its own, SCRRUN must take up the
// front-end's own screen set again.
void EntryCall::restore_screen_set() {
  f_.screen_control.sc_set_name.set(own_screen_set);
  f_.screen_control.sc_action.set(outside::continue_set);
}

void EntryCall::help() {
  f_.return_code = outside::Utmanual::call(calls_.manual, data_.msg_number, data_.help_arg);
}

void EntryCall::ctx_help() {
  f_.return_code = outside::Utctxhlp::call(calls_.ctx_help, data_.event_code, data_.object_name,
                                           f_.own_id, common_area_.ca_ctx_4, common_area_.ca_ctx_3,
                                           ctx_word_1_, ctx_word_2_);
}

void EntryCall::about() {
  f_.return_code =
      outside::Utabout::call(calls_.about, f_.version_text, f_.version_date, f_.own_id);
  restore_screen_set();
}

// The text reaches the screen set in MSG-TEXT with the next SCRRUN call;
// STATUS-CODE stays as it is.
void EntryCall::status_check() {
  if (!status_ok()) fetch_message_text();
}

}  // namespace frontend
