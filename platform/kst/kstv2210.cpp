// KSTV2210: validates a serial number against the sample data and fills its
// ten details.
#include "outside/kstv2210.h"
#include "platform/kst/validation.h"
#include "platform/utility/entry_params.h"

MODCALL_ENTRY KSTV2210(void* object_name, void* serial_no, void* sn_detail_1, void* sn_detail_2,
                       void* sn_detail_3, void* sn_detail_4, void* sn_detail_5, void* sn_detail_6,
                       void* sn_detail_7, void* sn_detail_8, void* sn_detail_9, void* sn_detail_10,
                       void* status_code, void* own_id, void* ca_ctx_1, void* ca_ctx_2,
                       void* ca_ctx_3, void* ctx_word_1, void* ctx_word_2) {
  [[maybe_unused]] auto [object, serial, d1, d2, d3, d4, d5, d6, d7, d8, d9, d10, code, caller,
                         ctx_1, ctx_2, ctx_3, word_1, word_2] =
      platform::bind_params<outside::Kstv2210>(
          object_name, serial_no, sn_detail_1, sn_detail_2, sn_detail_3, sn_detail_4, sn_detail_5,
          sn_detail_6, sn_detail_7, sn_detail_8, sn_detail_9, sn_detail_10, status_code, own_id,
          ca_ctx_1, ca_ctx_2, ca_ctx_3, ctx_word_1, ctx_word_2);
  kst::SerialDetails details;
  code.set(kst::validate_serial(serial, details));
  d1 = details.sn_detail_1;
  d2 = details.sn_detail_2;
  d3 = details.sn_detail_3;
  d4 = details.sn_detail_4;
  d5 = details.sn_detail_5;
  d6 = details.sn_detail_6;
  d7 = details.sn_detail_7;
  d8 = details.sn_detail_8;
  d9 = details.sn_detail_9;
  d10 = details.sn_detail_10;
  return 0;
}
