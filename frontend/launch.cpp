// Launches: the detail window and the query modules, reached through the
// path the task registry gives, each with its own copy of the caller's area.
#include "frontend/kstp2210.h"
#include "outside/launched.h"

namespace frontend {

// The detail window hands back the serial number it leaves in its area.
void EntryCall::open_detail() {
  if (!registry_go_ahead(text::detail_module)) return;
  build_child_area();
  layout_a();
  launch();
  data_.serial_no = app::take<app::Chars<15>, 216>(f_.child_area);
  restore_screen_set();
}

void EntryCall::process() {
  if (data_.object_name.equals(object::main_window)) run_query();
}

// The level test is repeated here because the screen set need not raise the
// level-check event before a query: a caller whose level refuses the option
// must not run it. A query reads nothing back from its area.
void EntryCall::run_query() {
  if (option_level_refused()) return;
  if (!registry_go_ahead(data_.option_program.view())) return;
  build_child_area();
  build_params();
  launch();
  restore_screen_set();
}

// The layout is chosen by all 8 bytes of the identifier, case included.
void EntryCall::build_params() {
  if (f_.target_id.equals(text::layout_a_query)) {
    layout_a();
  } else if (f_.target_id.equals(text::layout_b_query)) {
    f_.child_area.ca_param_flag.set("1");
    app::put<216>(f_.child_area, data_.sn_detail_8);
    app::put<217>(f_.child_area, data_.sn_detail_9);
  } else {
    // Layout C carries no flag: CA-PARAM-FLAG stays a space.
    app::put<216>(f_.child_area, data_.serial_no);
    app::put<231>(f_.child_area, data_.sn_detail_1);
    app::put<239>(f_.child_area, data_.sn_detail_2);
    app::put<247>(f_.child_area, data_.sn_detail_3);
    app::put<263>(f_.child_area, data_.sn_detail_4);
    app::put<318>(f_.child_area, data_.sn_detail_7);
  }
}

// The registry receives STATUS-CODE as it stands. A refusal is not reported:
// the status goes back to "00000" and nothing else is touched.
bool EntryCall::registry_go_ahead(std::string_view target) {
  f_.target_path.clear();
  f_.target_id.set(target);
  f_.call_function.set("I");
  call_task_registry();
  if (status_ok()) return true;
  data_.status_code.set(status::ok);
  return false;
}

// The caller's area as it is now, every unnamed byte included, with the
// launched module's own path and a fresh start.
void EntryCall::build_child_area() {
  app::copy_record(f_.child_area, common_area_);
  f_.child_area.ca_flag_a.set("N");
  f_.child_area.ca_new_set.set("S");
  f_.child_area.ca_program_path = f_.target_path;
  f_.child_area.ca_param_flag.clear();
  f_.child_area.ca_param_data.clear();
}

void EntryCall::layout_a() {
  f_.child_area.ca_param_flag.set("1");
  app::put<216>(f_.child_area, data_.serial_no);
}

// Resolved afresh on every call, and unloaded even when the call was skipped,
// so every launch meets the module freshly loaded.
void EntryCall::launch() {
  f_.return_code = outside::Launched::call(f_.target_path, calls_.target_path, f_.child_area,
                                           ctx_word_1_, ctx_word_2_);
  outside::Launched::unload(f_.target_path);
}

}  // namespace frontend
