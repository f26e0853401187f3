// A host that links nothing but the run-time: it has the validator check a
// number, unloads it, and says whether the data library is still in the
// process, then has it check the number again. With the call trace on, the
// trace shows how often the connection was opened.
#include <cstdio>
#include <fstream>
#include <string>

#include "modcall/field.h"
#include "modcall/outside/kstv2210.h"

namespace {

bool data_library_loaded() {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find("/libappdata.so") != std::string::npos) return true;
  return false;
}

std::string validate() {
  static modcall::CallTableEntry entry{};
  app::Chars<18> object;
  object.set("NUMERO-SERIE");
  app::Chars<15> serial;
  serial.set("KS23A00012345");
  outside::SerialDetails details;
  app::Chars<2> ctx_1;
  app::StatusCode code;
  code.set(0);
  app::Chars<8> own, ctx_2;
  own.set("KSTP2210");
  app::Chars<15> ctx_3;
  app::CtxWord w1{}, w2{};
  outside::Kstv2210::call_with(entry, object, serial, details, code, own, ctx_1, ctx_2, ctx_3, w1,
                               w2);
  return std::string(code.view());
}

}  // namespace

int main() {
  std::printf("first %s\n", validate().c_str());
  outside::Kstv2210::unload();
  std::printf("after unload: data library %s\n", data_library_loaded() ? "loaded" : "gone");
  std::printf("again %s\n", validate().c_str());
}
