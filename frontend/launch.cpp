// Launches: the detail window and the query modules, reached through the
// path the task registry gives, each with its own copy of the caller's area.
#include "frontend/kstp2210.h"
#include "modcall/outside/launched.h"
#include "modcall/outside/uttaskrg.h"

namespace frontend {

// The detail window hands back the serial number it leaves in its area.
void EntryCall::open_detail() {
  if (!registry_go_ahead(outside::detail_window_id)) return;
  build_child_area();
  layout_a();
  launch();
  data_.serial_no = outside::params<outside::LayoutA>(f_.child_area).serial_no;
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
  switch (outside::layout_for(f_.target_id.view())) {
    case outside::Layout::a:
      return layout_a();
    case outside::Layout::b:
      return layout_b();
    case outside::Layout::c:
      return layout_c();
  }
}

// The registry receives STATUS-CODE as it stands. A refusal is not reported:
// the status goes back to "00000" and nothing else is touched.
bool EntryCall::registry_go_ahead(std::string_view target) {
  f_.target_path.clear();
  f_.target_id.set(target);
  f_.call_function.set(outside::Uttaskrg::before_launch);
  call_task_registry();
  if (status_ok()) return true;
  data_.status_code.set(app::status_ok);
  return false;
}

// The caller's area as it is now, every unnamed byte included, with the
// launched module's own path and a fresh start.
void EntryCall::build_child_area() {
  app::copy_record(f_.child_area, common_area_);
  f_.child_area.ca_flag_a.set(app::flag_a_started);
  f_.child_area.ca_new_set.set(app::new_screen_set);
  f_.child_area.ca_program_path = f_.target_path;
  f_.child_area.ca_param_flag.clear();
  f_.child_area.ca_param_data.clear();
}

void EntryCall::layout_a() {
  auto& p = outside::params<outside::LayoutA>(f_.child_area);
  p.ca_param_flag.set(app::params_given);
  p.serial_no = data_.serial_no;
}

void EntryCall::layout_b() {
  auto& p = outside::params<outside::LayoutB>(f_.child_area);
  p.ca_param_flag.set(app::params_given);
  p.sn_detail_8 = data_.sn_detail_8;
  p.sn_detail_9 = data_.sn_detail_9;
}

// Layout C carries no flag: CA-PARAM-FLAG stays a space.
void EntryCall::layout_c() {
  auto& p = outside::params<outside::LayoutC>(f_.child_area);
  p.serial_no = data_.serial_no;
  p.sn_detail_1 = data_.sn_detail_1;
  p.sn_detail_2 = data_.sn_detail_2;
  p.sn_detail_3 = data_.sn_detail_3;
  p.sn_detail_4 = data_.sn_detail_4;
  p.sn_detail_7 = data_.sn_detail_7;
}

// Resolved afresh on every call, and unloaded even when the call was skipped,
// so every launch meets the module freshly loaded.
void EntryCall::launch() {
  f_.return_code = outside::Launched::call(f_.target_path, calls_.target_path, f_.child_area,
                                           ctx_word_1_, ctx_word_2_);
  outside::Launched::unload(f_.target_path);
}

}  // namespace frontend
