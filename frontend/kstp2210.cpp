// KSTP2210's entry: one call is one complete use of the query window, from
// start-up through the event loop to shutdown.
#include "frontend/kstp2210.h"

#include "modcall/module_storage.h"
#include "modcall/outside/kstp2210.h"
#include "modcall/outside/kstv2210.h"
#include "modcall/outside/rlsk0417.h"
#include "modcall/outside/utgetdat.h"
#include "modcall/outside/utnotice.h"
#include "modcall/outside/utpopup.h"
#include "modcall/outside/uttaskrg.h"

namespace frontend {
namespace {

modcall::ModuleStorage<Fields> storage;
CallTable call_table;  // set up by each load of the file, so every entry starts empty

}  // namespace

modcall::ReturnCode EntryCall::run() {
  start_up();
  event_loop();
  shutdown();
  return f_.return_code;
}

void EntryCall::start_up() {
  reset_working_fields();
  f_.version_text.set(text::version);
  f_.version_date.set(text::version_date);
  f_.own_id.set(text::own_id);
  f_.return_code = outside::Utgetdat::call(calls_.get_date, f_.date_result, common_area_.ca_ctx_1,
                                           common_area_.ca_ctx_2, common_area_.ca_ctx_3,
                                           ctx_word_1_, ctx_word_2_);
  app::copy_record(f_.child_area, common_area_);
  data_.param_flag = f_.child_area.ca_param_flag;
  data_.object_name.set(object::principal);
  refresh();

  if (!status_ok()) {
    // No window: the message goes to a box, and the caller's request for a
    // new screen set stays unconsumed for its next try.
    fetch_message_text();
    f_.return_code = outside::Utpopup::call(calls_.popup, data_.msg_text);
    data_.end_flag.set(outside::end_of_dialogue);
    return;
  }
  // The caller's own area, not the copy: "S" is consumed there.
  if (common_area_.ca_new_set.equals(app::new_screen_set)) {
    common_area_.ca_new_set.set(app::screen_set_taken);
    new_screen_set();
  } else {
    restore_screen_set();
  }
}

// Every entry starts from the same fields; SCREEN-CONTROL is left alone, as
// SCRRUN's running screen set goes on from it.
void EntryCall::reset_working_fields() {
  f_.date_result.clear();
  f_.release_function.clear();
  f_.call_function.clear();
  f_.release_arg_1.clear();
  f_.release_arg_2.clear();
  f_.version_text.clear();
  f_.version_date.clear();
  f_.own_id.clear();
  f_.target_id.clear();
  f_.target_path.clear();
  f_.option_number.set(0);
  data_.start_values();
}

// The whole control block for a fresh start of the screen set, but byte 5,
// which the front-end never writes.
void EntryCall::new_screen_set() {
  ScreenControl& sc = f_.screen_control;
  sc.bin_0.set(1);
  sc.bin_4.set(2);
  sc.bin_6.set(0);
  sc.bin_10.set(0);
  sc.bin_14.set(0);
  sc.bin_18.set(0);
  sc.chars_20.clear();
  sc.chars_52.clear();
  sc.bin_84.set(0);
  sc.bin_86.set(0);
  sc.chars_90.clear();
  sc.chars_92.clear();
  sc.sc_action.set(outside::start_set);
  sc.bin_97.set(0);
  sc.chars_100.clear();
  sc.bin_132.set(3);
  sc.bin_133.set(0);
  sc.chars_134.clear();
  sc.chars_138.clear();
  sc.bin_142.set(0);
  sc.sc_set_name.set(own_screen_set);
}

void EntryCall::shutdown() {
  // Whether or not this entry called it: the next entry meets it afresh.
  outside::Kstv2210::unload();
  f_.call_function.set(outside::Uttaskrg::at_end);
  call_task_registry();
  f_.release_function.set(outside::Rlsk0417::release_held);
  f_.release_arg_1.clear();
  f_.release_arg_2.clear();
  // The last call: its return code is what the entry gives back.
  f_.return_code = outside::Rlsk0417::call(
      calls_.lock_release, f_.release_function, common_area_.ca_ctx_4, f_.own_id, f_.release_arg_1,
      f_.release_arg_2, common_area_.ca_ctx_3, ctx_word_1_, ctx_word_2_);
}

// Shared by the launches ("I") and shutdown ("E"): the same eight fields.
void EntryCall::call_task_registry() {
  f_.return_code = outside::Uttaskrg::call(calls_.task_registry, f_.call_function, f_.own_id,
                                           f_.target_id, f_.target_path, common_area_.ca_ctx_4,
                                           data_.status_code, ctx_word_1_, ctx_word_2_);
}

void EntryCall::fetch_message_text() {
  f_.return_code = outside::Utnotice::call(calls_.notice, data_.status_code, data_.msg_text);
}

}  // namespace frontend

namespace frontend {
namespace {

modcall::ReturnCode serve(app::CommonArea& common_area, app::CtxWord& ctx_word_1,
                          app::CtxWord& ctx_word_2) {
  return EntryCall(storage.on_entry(), call_table, common_area, ctx_word_1, ctx_word_2).run();
}

}  // namespace
}  // namespace frontend

MODCALL_SERVE(KSTP2210, 3, outside::Kstp2210, frontend::serve)
