// SCREEN-DATA: the whole interface between the front-end KSTP2210 and its
// screen set "PGMS\KST\KSTP2210", with the names of the objects whose
// events the front-end reacts to.
#pragma once

#include <cstddef>
#include <string_view>

#include "modcall/common_area.h"
#include "modcall/field.h"
#include "modcall/outside/lstp0870.h"
#include "modcall/outside/screen_head.h"
#include "modcall/outside/serial_details.h"

namespace outside {

struct ScreenData {
  // The first 170 bytes are the head of every window's record, its fields
  // named as screen_head.h names them: reserved_0, msg_text, msg_number,
  // help_arg, reserved_130, reserved_132, end_flag, event_code, object_name,
  // reserved_160 and status_code.
  OUTSIDE_SCREEN_HEAD(OUTSIDE_SCREEN_HEAD_MEMBER)
  app::Chars<2> reserved_170;
  app::Chars<1> cat_function;
  app::Digits<2> reserved_173;
  app::Chars<9> reserved_175;  // nine 1-character items
  app::Chars<1> param_flag;
  app::Chars<55> option_text;
  app::Chars<8> option_program;
  app::Digits<1> option_level;
  app::Chars<15> serial_no;
  // The details as outside::details describes them, SN-DETAIL-7 before 5.
  app::Digits<8> sn_detail_1;
  app::Digits<8> sn_detail_2;
  app::Chars<16> sn_detail_3;
  app::Chars<55> sn_detail_4;
  app::Chars<4> sn_detail_7;
  app::Chars<1> sn_detail_5;
  app::Chars<2> sn_detail_6;
  app::Chars<1> sn_detail_8;
  app::Digits<5> sn_detail_9;
  app::Chars<20> sn_detail_10;
  app::Digits<2> option_count;
  OptionList option_list;

  // What every entry starts from: display digits zeros, everything else
  // spaces, so the option list is 99 blank lines.
  void start_values() noexcept;
};

static_assert(sizeof(ScreenData) == 5930);
// The head every window's record begins with, field by field.
static_assert(ScreenRecord<ScreenData> && detail::NamesHead<ScreenData>);
static_assert(offsetof(ScreenData, reserved_170) == 170);
static_assert(offsetof(ScreenData, cat_function) == 172);
static_assert(offsetof(ScreenData, reserved_173) == 173);
static_assert(offsetof(ScreenData, reserved_175) == 175);
static_assert(offsetof(ScreenData, param_flag) == 184);
static_assert(offsetof(ScreenData, option_text) == 185);
static_assert(offsetof(ScreenData, option_program) == 240);
static_assert(offsetof(ScreenData, option_level) == 248);
static_assert(offsetof(ScreenData, serial_no) == 249);
static_assert(offsetof(ScreenData, sn_detail_1) == 264);
static_assert(offsetof(ScreenData, sn_detail_2) == 272);
static_assert(offsetof(ScreenData, sn_detail_3) == 280);
static_assert(offsetof(ScreenData, sn_detail_4) == 296);
static_assert(offsetof(ScreenData, sn_detail_7) == 351);
static_assert(offsetof(ScreenData, sn_detail_5) == 355);
static_assert(offsetof(ScreenData, sn_detail_6) == 356);
static_assert(offsetof(ScreenData, sn_detail_8) == 358);
static_assert(offsetof(ScreenData, sn_detail_9) == 359);
static_assert(offsetof(ScreenData, sn_detail_10) == 364);
static_assert(offsetof(ScreenData, option_count) == 384);
static_assert(offsetof(ScreenData, option_list) == 386);
static_assert(app::Record<ScreenData>);
static_assert(holds_details<ScreenData>());

inline void ScreenData::start_values() noexcept {
  app::fill_spaces(*this);
  start_head(*this);
  reserved_173.set(0);
  option_level.set(0);
  clear_details(*this);
  option_count.set(0);
}

// EVENT-CODE: what the screen set returns for.
namespace event {
inline constexpr char refresh = 'R';
inline constexpr char help = 'H';
inline constexpr char ctx_help = 'A';
inline constexpr char object = 'C';  // on the object in OBJECT-NAME
inline constexpr char process = 'P';
inline constexpr char message = 'E';
inline constexpr char none = ' ';  // the dialogue ends on END-FLAG alone
}  // namespace event

// END-FLAG: the screen set has ended, and with it the dialogue; a space while
// it goes on.
inline constexpr std::string_view end_of_dialogue = "F";
inline constexpr std::string_view dialogue_goes_on = " ";

// The objects of the window's dialogue, as OBJECT-NAME names them.
namespace object {
inline constexpr std::string_view principal = "PRINCIPAL";
inline constexpr std::string_view main_window = "WIN-KSTP2210";
inline constexpr std::string_view detail_window = "WIN-KSTP2211";
inline constexpr std::string_view about = "SOBRE";
inline constexpr std::string_view serial_number = "NUMERO-SERIE";
inline constexpr std::string_view option_selector = "OPCAO-CONSULTA";
inline constexpr std::string_view level_check = "PRIO-MATRICULA";
}  // namespace object

// The front-end's own screen set, as SC-SET-NAME holds it.
inline constexpr std::string_view own_screen_set = "PGMS\\KST\\KSTP2210";

}  // namespace outside
