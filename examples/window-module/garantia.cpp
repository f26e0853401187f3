// KSTP2234, "Garantia Extendida do Número de Série", as a module with a
// window of its own: the query window launches it with CHILD-AREA (layout
// C: the number, its product and its dates), and it opens the screen set
// "PGMS\KST\KSTP2234" through SCRRUN. The set's file beside the module,
// PGMS/KST/KSTP2234.toml, is all its screen code: the window asks for the
// months of the extension, and F5 shows the date the warranty runs to.
#include <modcall/cp1252.h>
#include <modcall/module_call.h>
#include <modcall/outside/launched.h>
#include <modcall/outside/scrrun.h>

#include <cstddef>
#include <cstdint>

namespace {

// The window's data block: the head that every window's record begins
// with, then the fields that the set's file binds by offset and width.
struct GarantiaData {
  outside::ScreenHead head;
  app::Chars<15> serial_no;
  app::Chars<55> description;
  app::Digits<8> sale_date;  // YYYYMMDD; zeros when it was not sold
  app::Chars<2> months;      // typed: the months of the extension
  app::Digits<8> warranty_end;
};
// The offsets the set's file gives, and its record.size.
static_assert(offsetof(GarantiaData, serial_no) == 170);
static_assert(offsetof(GarantiaData, description) == 185);
static_assert(offsetof(GarantiaData, sale_date) == 240);
static_assert(offsetof(GarantiaData, months) == 248);
static_assert(offsetof(GarantiaData, warranty_end) == 250);
static_assert(sizeof(GarantiaData) == 258);

using Scrrun = outside::ScrrunFor<GarantiaData>;

constexpr std::string_view own_set = "PGMS\\KST\\KSTP2234";
constexpr std::string_view own_window = "WIN-KSTP2234";
constexpr unsigned factory_months = 12;
constexpr unsigned longest_extension = 36;

// The window's status codes; its message line shows MSG-TEXT with them.
constexpr unsigned no_months = 1;
constexpr unsigned never_sold = 2;

void start_values(GarantiaData& data, const outside::LayoutC& received) {
  app::fill_spaces(data);
  outside::start_head(data.head);
  data.serial_no = received.serial_no;
  data.description = received.sn_detail_4;
  data.sale_date = received.sn_detail_2;
  data.warranty_end.set(0);
}

bool leap(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

unsigned days_in(unsigned year, unsigned month) {
  constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leap(year) ? 29 : days[month - 1];
}

// YYYYMMDD so many months later, on the last day of the month where that
// month is shorter.
std::uint64_t months_after(std::uint64_t date, unsigned months) {
  const auto year = static_cast<unsigned>(date / 10000);
  const auto month = static_cast<unsigned>(date / 100 % 100);
  const auto day = static_cast<unsigned>(date % 100);
  const unsigned to_year = year + (month - 1 + months) / 12;
  const unsigned to_month = (month - 1 + months) % 12 + 1;
  const unsigned to_day = day < days_in(to_year, to_month) ? day : days_in(to_year, to_month);
  return std::uint64_t{to_year} * 10000 + to_month * 100 + to_day;
}

// The record's texts are Windows-1252, as every field's; this file is UTF-8.
void refuse(GarantiaData& data, unsigned status, std::string_view utf8) {
  data.warranty_end.set(0);
  data.head.status_code.set(status);
  data.head.msg_text.set(cp1252::from_utf8(utf8).value_or(""));
}

// F5: the factory's twelve months and the extension, from the sale.
void calculate(GarantiaData& data) {
  const std::string_view typed = data.months.trimmed();
  unsigned months = 0;
  for (const char c : typed) months = months * 10 + static_cast<unsigned>(c - '0');
  if (typed.empty() || months == 0 || months > longest_extension)
    return refuse(data, no_months, "A extensão vai de 1 a 36 meses");
  const auto sold = data.sale_date.read();
  if (!sold || *sold == 0)
    return refuse(data, never_sold, "Número de série sem data de venda: não há garantia");
  data.warranty_end.set(months_after(*sold, factory_months + months));
}

void garantia(app::CommonArea& area, app::CtxWord&, app::CtxWord&) {
  static_assert(outside::layout_for("KSTP2234") == outside::Layout::c);
  GarantiaData data;
  start_values(data, outside::params<outside::LayoutC>(area));
  outside::ScreenControl control;
  app::fill_spaces(control);
  control.sc_action.set(outside::start_set);
  control.sc_set_name.set(own_set);
  outside::ScreenExtra extra;
  app::fill_spaces(extra);
  modcall::CallTableEntry scrrun{};
  do {
    (void)Scrrun::call(scrrun, control, data, extra);
    control.sc_action.set(outside::continue_set);
    if (data.head.event_code.bytes[0] == outside::event::process &&
        data.head.object_name.equals(own_window))
      calculate(data);
  } while (!data.head.end_flag.equals(outside::end_of_dialogue));
}

}  // namespace

MODCALL_SERVE(KSTP2234, 3, outside::Launched, garantia)
