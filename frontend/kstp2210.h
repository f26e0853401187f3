// KSTP2210, the serial-number query window: the module's storage and the
// steps of one entry. Internal to the module; callers reach it through its
// entry only.
#pragma once

#include <array>
#include <string_view>

#include "modcall/common_area.h"
#include "modcall/field.h"
#include "modcall/module_call.h"
#include "modcall/outside/screen_control.h"
#include "modcall/outside/screen_data.h"
#include "modcall/version.h"

namespace frontend {

using outside::own_screen_set;
using outside::ScreenControl;
using outside::ScreenData;
using outside::ScreenExtra;
namespace object = outside::object;

// VERSION-TEXT, "MM.mm": the project's major and minor version, two digits
// each, so that the about box follows the one version of the project.
[[nodiscard]] constexpr std::array<char, 5> version_text(int major, int minor) noexcept {
  return {static_cast<char>('0' + major / 10), static_cast<char>('0' + major % 10), '.',
          static_cast<char>('0' + minor / 10), static_cast<char>('0' + minor % 10)};
}
static_assert(app::version::major < 100 && app::version::minor < 100,
              "VERSION-TEXT holds two digits for each");
inline constexpr auto version_chars = version_text(app::version::major, app::version::minor);

// Texts the module writes, byte for byte over the full width.
namespace text {
inline constexpr std::string_view own_id = "KSTP2210";
inline constexpr std::string_view version{version_chars.data(), version_chars.size()};
inline constexpr std::string_view version_date = "07/10/03";
}  // namespace text

// Every field of the module, one copy per load: all spaces at load, then the
// start values.
struct Fields {
  app::Chars<8> own_id;
  app::Chars<5> version_text;
  app::Chars<8> version_date;
  app::Chars<21> date_result;
  app::Chars<1> call_function;
  app::Chars<8> target_id;
  app::Chars<40> target_path;
  app::Digits<2> option_number;
  app::Chars<1> release_function;
  app::Chars<8> release_arg_1;
  app::Chars<80> release_arg_2;
  app::CommonArea child_area;
  ScreenData screen_data;
  ScreenControl screen_control;
  ScreenExtra screen_extra;
  modcall::ReturnCode return_code;

  void start_values() noexcept {
    option_number.set(0);
    return_code = 0;
  }
};

// One entry per module called by a literal name, shared by every place that
// calls it, and one for every call through TARGET-PATH. Kept apart from
// Fields, whose bytes the first call sets to spaces: an entry starts empty.
struct CallTable {
  modcall::CallTableEntry task_registry;
  modcall::CallTableEntry lock_release;
  modcall::CallTableEntry get_date;
  modcall::CallTableEntry notice;
  modcall::CallTableEntry popup;
  modcall::CallTableEntry catalogue;
  modcall::CallTableEntry scrrun;
  modcall::CallTableEntry busy;
  modcall::CallTableEntry manual;
  modcall::CallTableEntry ctx_help;
  modcall::CallTableEntry about;
  modcall::CallTableEntry validator;
  modcall::PathCallEntry target_path;
};

// One call of the entry: the module's storage together with the caller's
// COMMON-AREA and context words, bound by reference for this call only.
// Context fields go to the callees straight from the caller's area, never
// from CHILD-AREA.
class EntryCall {
 public:
  EntryCall(Fields& fields, CallTable& calls, app::CommonArea& common_area,
            app::CtxWord& ctx_word_1, app::CtxWord& ctx_word_2) noexcept
      : f_(fields),
        data_(fields.screen_data),
        calls_(calls),
        common_area_(common_area),
        ctx_word_1_(ctx_word_1),
        ctx_word_2_(ctx_word_2) {}

  // START-UP, EVENT-LOOP, SHUTDOWN; gives back what the last call gave back.
  modcall::ReturnCode run();

 private:
  void start_up();
  void reset_working_fields();
  void new_screen_set();
  void shutdown();

  void event_loop();
  void one_event();
  void object_event();
  void refresh();
  void show_busy();
  void hide_busy();
  void restore_screen_set();
  void help();
  void ctx_help();
  void about();
  void status_check();
  void fetch_message_text();

  void first_load();
  void load_list();
  void validate();
  void lookup();
  void level_check();
  bool option_level_refused();
  void call_catalogue();
  // Asked after every event: one compare of the five digits.
  [[nodiscard]] bool status_ok() const noexcept { return data_.status_code.is(app::status_ok); }

  void open_detail();
  void process();
  void run_query();
  void build_params();
  void layout_b();
  void layout_c();
  bool registry_go_ahead(std::string_view target);
  void call_task_registry();
  void build_child_area();
  void layout_a();
  void launch();

  Fields& f_;
  ScreenData& data_;
  CallTable& calls_;
  app::CommonArea& common_area_;
  app::CtxWord& ctx_word_1_;
  app::CtxWord& ctx_word_2_;
};

}  // namespace frontend
