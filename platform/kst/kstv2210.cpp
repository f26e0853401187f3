// KSTV2210: validates a serial number against the sample data and fills its
// ten details.
#include "modcall/outside/kstv2210.h"
#include "platform/kst/validation.h"

namespace {

using app::Chars;
using app::Digits;

void validate(Chars<18>& /*object*/, Chars<15>& serial, Digits<8>& d1, Digits<8>& d2, Chars<16>& d3,
              Chars<55>& d4, Chars<1>& d5, Chars<2>& d6, Chars<4>& d7, Chars<1>& d8, Digits<5>& d9,
              Chars<20>& d10, app::StatusCode& code, Chars<8>& /*caller*/, Chars<2>&, Chars<8>&,
              Chars<15>&, app::CtxWord&, app::CtxWord&) {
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
}

}  // namespace

MODCALL_SERVE(KSTV2210, 19, outside::Kstv2210, validate)
