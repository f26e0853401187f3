// The option list, the option lookup, the level check and the validation of
// a serial number. The guarded handlers do nothing while STATUS-CODE holds
// anything but "00000", so an unreported failure keeps them idle.
#include <compare>

#include "frontend/kstp2210.h"
#include "modcall/outside/kstp2210.h"
#include "modcall/outside/kstv2210.h"
#include "modcall/outside/launched.h"
#include "modcall/outside/lstp0870.h"

namespace frontend {

// A serial number handed over by the caller is validated at once, from the
// copy of the caller's area that CHILD-AREA holds at that moment.
void EntryCall::first_load() {
  load_list();
  if (!status_ok() || !data_.param_flag.equals(app::params_given)) return;
  data_.serial_no = outside::params<outside::LayoutA>(f_.child_area).serial_no;
  data_.object_name.set(object::serial_number);
  validate();
}

// With CAT-FUNCTION still a space the catalogue hands out the list; after a
// lookup it holds "D" and the catalogue searches OPTION-TEXT instead.
void EntryCall::load_list() {
  if (!status_ok()) return;
  call_catalogue();
  if (status_ok() && data_.option_count.is(0)) data_.status_code.set(outside::Kstp2210::no_options);
}

// OBJECT-NAME holds "NUMERO-SERIE" on both roads in, so the validator always
// receives that name.
void EntryCall::validate() {
  if (!status_ok()) return;
  f_.return_code = outside::Kstv2210::call(
      calls_.validator, data_.object_name, data_.serial_no, data_.sn_detail_1, data_.sn_detail_2,
      data_.sn_detail_3, data_.sn_detail_4, data_.sn_detail_5, data_.sn_detail_6, data_.sn_detail_7,
      data_.sn_detail_8, data_.sn_detail_9, data_.sn_detail_10, data_.status_code, f_.own_id,
      common_area_.ca_ctx_1, common_area_.ca_ctx_2, common_area_.ca_ctx_3, ctx_word_1_,
      ctx_word_2_);
}

// Unguarded: the catalogue never writes STATUS-CODE, so it stays as it was.
void EntryCall::lookup() {
  data_.cat_function.set(outside::Lstp0870::find_too);
  call_catalogue();
}

void EntryCall::level_check() {
  if (!status_ok()) return;
  option_level_refused();
}

// The option's level byte against the caller's live CA-LEVEL, as unsigned
// bytes: a space passes every level, a letter none.
bool EntryCall::option_level_refused() {
  const bool lower =
      std::is_lt(app::compare_bytes(data_.option_level.view(), common_area_.ca_level.view()));
  if (lower) data_.status_code.set(outside::Kstp2210::level_too_low);
  return lower;
}

void EntryCall::call_catalogue() {
  f_.return_code = outside::Lstp0870::call(
      calls_.catalogue, data_.cat_function, f_.option_number, f_.own_id, data_.option_text,
      data_.option_program, data_.option_level, data_.option_count, data_.option_list,
      data_.status_code, common_area_.ca_ctx_1, common_area_.ca_ctx_2, common_area_.ca_ctx_3,
      ctx_word_1_, ctx_word_2_);
}

}  // namespace frontend
