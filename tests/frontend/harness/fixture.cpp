#include "harness/fixture.h"

#include <cstdlib>
#include <cstring>
#include <iostream>

#include "common/module_call_testing.h"
#include "modcall/cp1252.h"
#include "modcall/outside/kstp2210.h"
#include "tests/support/options.h"

namespace frontend_test {
namespace {

using Frontend = outside::Kstp2210;

template <class F>
void fill(F& field, std::string_view bytes) {
  std::memcpy(field.bytes, pad(bytes, F::width).data(), F::width);
}

// Bytes no field gives a meaning to, among them bytes no text would hold.
std::string pattern(std::size_t width, std::string_view seed) {
  std::string out;
  for (std::size_t i = 0; i < width; ++i) out += seed[i % seed.size()];
  return out;
}

}  // namespace

std::string cp1252(std::string_view utf8) { return cp1252::from_utf8(utf8).value(); }

std::string pad(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

std::string task_end(std::string_view status, std::string_view target, std::string_view path) {
  return R"(UTTASKRG("E", "KSTP2210", )" + std::string(target) + ", " + std::string(path) + ", " +
         ctx_4 + ", \"" + std::string(status) + "\", " + words + ")";
}

std::string task_asked(std::string_view target, std::string_view path, std::string_view status_in,
                       std::string_view status_out) {
  std::string line = R"(UTTASKRG("I", "KSTP2210", ")" + std::string(target) + R"(", ""+40, )" +
                     ctx_4 + ", \"" + std::string(status_in) + "\", " + words + ")";
  std::string changed;
  if (!path.empty()) changed += " 4:" + recorder::render_text(pad(path, 40));
  if (status_out != status_in) changed += " 6:\"" + std::string(status_out) + "\"";
  return changed.empty() ? line : line + " ->" + changed;
}

std::string path_of(std::string_view id) { return "PGMS\\KST\\" + std::string(id) + ".DLL"; }

std::string task_go_ahead(std::string_view target, std::string_view status_in) {
  return task_asked(target, path_of(target), status_in);
}

std::string launched(std::string_view id) {
  return std::string(id) + "([415 bytes], " + words + ")";
}

std::string first_validation(std::string_view serial_no, std::string_view status) {
  std::string line =
      R"(KSTV2210("NUMERO-SERIE"+6, )" + recorder::render_text(serial_no) +
      R"(, "00000000", "00000000", ""+16, ""+55, ""+1, ""+2, ""+4, ""+1, "00000", ""+20, "00000", "KSTP2210", )" +
      ctx_tail + ") ->";
  for (std::size_t i = 0; i < details.size(); ++i)
    line += " " + std::to_string(3 + i) + ":" + recorder::render_text(details[i]);
  if (status != "00000") line += " 13:\"" + std::string(status) + "\"";
  return line;
}

std::string notice(std::string_view status, std::string_view text_in) {
  const std::string text = "\"MENSAGEM " + std::string(status) + "\"+48";
  const std::string line =
      "UTNOTICE(\"" + std::string(status) + "\", " + std::string(text_in) + ")";
  return text_in == text ? line : line + " -> 2:" + text;
}

std::string option_list() {
  std::string list;
  for (const auto& o : expected::options) list += pad(cp1252(o.text), 55) + "\n";
  list.resize(99 * 56, ' ');
  return list;
}

std::string continued(std::string left) {
  left[96] = 'C';
  left.replace(144, 256, pad(outside::own_screen_set, 256));
  return left;
}

std::string fresh_screen_set(char byte_5) {
  std::string block(400, ' ');
  const auto zeros = [&](std::size_t offset, std::size_t width) {
    block.replace(offset, width, std::string(width, '\0'));
  };
  zeros(0, 4);
  block[3] = '\x01';
  block[4] = '\x02';
  block[5] = byte_5;
  zeros(6, 4);
  zeros(10, 4);
  zeros(14, 4);
  zeros(18, 2);
  zeros(84, 2);
  zeros(86, 4);
  block[96] = 'S';
  zeros(97, 3);
  block[132] = '\x03';
  block[133] = '\0';
  zeros(142, 2);
  block.replace(144, 256, pad(outside::own_screen_set, 256));
  return block;
}

std::string child_area(const app::CommonArea& caller, std::string_view path,
                       std::string_view params) {
  std::string area(app::bytes_of(caller));
  area.replace(0, 40, pad(path, 40));
  area[93] = 'N';
  area[94] = 'S';
  area.replace(215, 200, pad(params, 200));
  return area;
}

std::string layout_a(std::string_view serial_no) { return "1" + std::string(serial_no); }
std::string layout_b() { return "1" + details[7] + details[8]; }
std::string layout_c(std::string_view serial_no) {
  return " " + std::string(serial_no) + details[0] + details[1] + details[2] + details[3] +
         details[6];
}

std::string window_after_start_up(char param_flag) {
  outside::ScreenData d;
  app::fill_spaces(d);
  const auto digits = [](auto& field, std::string_view text) {
    std::memcpy(field.bytes, text.data(), field.width);
  };
  digits(d.reserved_0, "00");
  digits(d.msg_number, "2286");
  d.object_name.set("PRINCIPAL");
  digits(d.reserved_160, "00000");
  digits(d.status_code, "00000");
  digits(d.reserved_173, "00");
  d.param_flag.bytes[0] = param_flag;
  d.option_program.set("KSTP2231");
  digits(d.option_level, "9");
  digits(d.sn_detail_1, "00000000");
  digits(d.sn_detail_2, "00000000");
  digits(d.sn_detail_9, "00000");
  digits(d.option_count, "09");
  std::memcpy(d.option_list.bytes, option_list().data(), d.option_list.width);
  return std::string(app::bytes_of(d));
}

void FrontEnd::SetUp() {
  use_tree(test_tree);

  fill(area_.ca_program_path, "PGMS\\KST\\KSTP2210.DLL");
  fill(area_.ca_ctx_1, "C1");
  fill(area_.ca_ctx_2, "CONTEXT2");
  fill(area_.ca_ctx_3, "TERCEIRO-CTX-03");
  fill(area_.ca_ctx_4, "QUARTO-CTX-0004");
  fill(area_.ca_level, "5");
  fill(area_.unnamed_81, std::string("U81\0\xFF\xE9"
                                     "abcdef",
                                     12));
  fill(area_.ca_flag_a, "X");
  fill(area_.ca_new_set, "S");
  fill(area_.unnamed_95, pattern(120, std::string("u95\x01\x80\xFE-", 7)));
  fill(area_.ca_param_flag, " ");
  fill(area_.ca_param_data, pattern(199, "DADOS-DO-CHAMADOR|"));
  word_1_.set(1001);
  word_2_.set(-2002);
}

void FrontEnd::TearDown() {
  // FRONTEND_TEST_DUMP shows the record of passing tests too.
  if (HasFailure() || std::getenv("FRONTEND_TEST_DUMP") != nullptr)
    std::cout << "The record:\n" << recorder::dump();
  modcall::testing::unload_all();
  recorder::reset();
}

void FrontEnd::use_tree(std::string_view tree) {
  modcall::testing::unload_all();
  recorder::reset();
  modcall::set_module_root(tree);
}

modcall::ReturnCode FrontEnd::run() { return Frontend::call(entry_, area_, word_1_, word_2_); }

int FrontEnd::run_raw() {
  using Entry = int (*)(void*, void*, void*);
  const auto entry = reinterpret_cast<Entry>(
      modcall::resolve(Frontend::name,
                       modcall::detail::shape_of<app::CommonArea, app::CtxWord, app::CtxWord>,
                       modcall::OnFailure::end_process, entry_.handle)
          .entry);
  return entry(&area_, &word_1_, &word_2_);
}

void FrontEnd::screen(char event, std::string_view object, std::vector<recorder::Write> data) {
  script().screen.push_back({event, std::string(object), ' ', std::move(data), {}, false});
}

void FrontEnd::write(std::string_view module, std::size_t arg, std::size_t offset,
                     std::string_view bytes) {
  script().writes.push_back({std::string(module), arg, {offset, std::string(bytes)}});
}

void FrontEnd::validator_answers(std::string_view status) {
  for (std::size_t i = 0; i < details.size(); ++i) write("KSTV2210", 3 + i, 0, details[i]);
  write("KSTV2210", 13, 0, status);
}

void FrontEnd::catalogue_offers_options() {
  write("LSTP0870", 5, 0, "KSTP2231");
  write("LSTP0870", 6, 0, "9");
  write("LSTP0870", 7, 0, "09");
  write("LSTP0870", 8, 0, option_list());
}

Lines FrontEnd::after_event(std::size_t n) {
  const auto& record = recorder::record();
  const Lines all = lines();
  Lines out;
  std::size_t seen = 0;
  for (std::size_t i = 0; i < record.size(); ++i) {
    const bool scrrun =
        record[i].kind == recorder::Entry::Kind::call && record[i].module == "SCRRUN";
    if (scrrun) ++seen;
    if (seen > n) break;
    if (seen == n && !scrrun) out.push_back(all[i]);
  }
  return out;
}

Lines FrontEnd::calls_in_order() {
  Lines out;
  for (const std::string& line : lines())
    if (!line.starts_with("load ")) out.push_back(line);
  return out;
}

std::vector<const recorder::Entry*> FrontEnd::calls(std::string_view module) {
  std::vector<const recorder::Entry*> out;
  for (const recorder::Entry& e : recorder::record())
    if (e.kind == recorder::Entry::Kind::call && e.module == module) out.push_back(&e);
  return out;
}

outside::ScreenData FrontEnd::data_at(std::size_t n) {
  outside::ScreenData data;
  std::memcpy(&data, data_bytes_at(n).data(), sizeof data);
  return data;
}

std::string FrontEnd::data_bytes_at(std::size_t n) { return calls("SCRRUN").at(n - 1)->args[1].in; }

std::string FrontEnd::control_at(std::size_t n) { return calls("SCRRUN").at(n - 1)->args[0].in; }

}  // namespace frontend_test
