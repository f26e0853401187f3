#include "host/caller.h"

#include <algorithm>

#include "modcall/cp1252.h"
#include "platform/data/serial_numbers.h"

namespace host {
namespace {

// The context of a session at the first terminal of the head office.
constexpr std::string_view own_path = "PGMS\\KST\\KSTP2210.DLL";
constexpr std::string_view company = "01";
constexpr std::string_view branch = "MATRIZ";
constexpr std::string_view user = "OPERADOR";
constexpr std::string_view terminal = "TERMINAL-01";
constexpr std::int32_t session = 1;

// A text that must go into a character field of `width` bytes.
app::Result<std::string> field_text(std::string_view utf8, std::size_t width,
                                    std::string_view what) {
  auto bytes = cp1252::from_utf8(utf8);
  if (!bytes)
    return app::Failure{std::string(what) + " \"" + std::string(utf8) +
                        "\" holds a character that Windows-1252 cannot hold"};
  if (bytes->size() > width)
    return app::Failure{std::string(what) + " \"" + std::string(utf8) + "\" is longer than " +
                        std::to_string(width) + " characters"};
  return std::move(*bytes);
}

// A serial number as typing it into the field would leave it: small
// letters as capitals, and only what a serial number is written with;
// `given` is the text as the user wrote it, for the reason.
app::Result<std::string> serial_text(std::string serial, std::string_view given) {
  for (char& c : serial)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (serial.empty()) return app::Failure{"the serial number must not be empty"};
  if (!std::ranges::all_of(serial, appdata::serial_char))
    return app::Failure{"the serial number \"" + std::string(given) +
                        "\" holds a character other than letters, digits and \"-\""};
  return serial;
}

}  // namespace

app::Result<Call> build_call(const Request& request) {
  const auto level = cp1252::from_utf8(request.level);
  if (!level || level->size() != 1)
    return app::Failure{"the level must be one character of Windows-1252, not \"" + request.level +
                        "\""};
  Call call;
  app::CommonArea& a = call.area;
  app::fill_spaces(a);
  a.ca_program_path.set(own_path);
  a.ca_ctx_1.set(company);
  a.ca_ctx_2.set(branch);
  a.ca_ctx_3.set(user);
  a.ca_ctx_4.set(terminal);
  a.ca_level.set(*level);
  a.ca_flag_a.set("N");
  a.ca_new_set.set(request.continue_set ? "N" : "S");
  if (request.serial) {
    const auto serial = field_text(*request.serial, 15, "the serial number");
    if (!serial) return app::Failure{serial.error()};
    const auto written = serial_text(*serial, *request.serial);
    if (!written) return app::Failure{written.error()};
    a.ca_param_flag.set("1");
    a.ca_param_data.set(*written);
  }
  call.ctx_word_1.set(session);
  call.ctx_word_2.set(0);
  return call;
}

}  // namespace host
