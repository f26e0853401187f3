/*
 * Answers questions about one serial number, or one customer, by querying the cadastro and laying
 * the rows out as sections of text, values and tables. The questions that list a single table go
 * through listing(), which turns away a blank number, runs the statement, lets a callback rewrite
 * each row and builds the table; the others do these steps themselves. A database failure is
 * passed up as a Failure, while finding nothing is an ordinary answer with a sentence. Dates are
 * sorted and compared in their stored form first, and only then turned into the form shown.
 */
#include "platform/kst/answers.h"

#include <algorithm>
#include <ctime>
#include <set>

#include "modcall/cp1252.h"
#include "platform/data/database.h"
#include "platform/data/serial_numbers.h"
#include "platform/kst/pages.h"
#include "platform/kst/serial_details.h"
#include "platform/utility/shown_text.h"

namespace kst {
namespace {

using appdata::Rows;
using utility::shown;

// Components within components are followed this deep, no further, so that
// a loop in the data ends.
constexpr std::size_t deepest = 16;

std::string number_text(const Chars<15>& serial_no) { return "\"" + shown(serial_no) + "\""; }

// The section has a paragraph and no columns, which is how warranties() tells this answer from a
// table.
Answer nothing(std::string sentence) {
  appscreen::Section said;
  said.paragraphs.push_back(std::move(sentence));
  return Sections{std::move(said)};
}

// A section of a heading over a table.
appscreen::Section table(std::string heading, std::vector<std::string> columns,
                         std::vector<appscreen::Section::Row> rows) {
  appscreen::Section section;
  section.heading = std::move(heading);
  section.columns = std::move(columns);
  section.rows = std::move(rows);
  return section;
}

std::vector<appscreen::Section::Row> rows_of(Rows rows) {
  std::vector<appscreen::Section::Row> out;
  out.reserve(rows.size());
  for (appdata::Row& row : rows) out.push_back({std::move(row)});
  return out;
}

// The rows of a statement about one serial number.
app::Result<Rows> about(std::string_view sql, const Chars<15>& serial_no) {
  const std::string key[] = {appdata::param(serial_no)};
  return appdata::query(sql, key);
}

// "2.457.600" for 2457600.
std::string grouped(std::string_view digits) {
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A dot goes before a digit when the digits left, this one included, are a multiple of three:
    // of the seven in 2457600 that is at positions 1 and 4. Position 0 is left out so that "600"
    // does not become ".600".
    if (i != 0 && (digits.size() - i) % 3 == 0) out += '.';
    out += digits[i];
  }
  return out;
}

std::string or_dash(const std::string& text) { return text.empty() ? "-" : text; }

std::string situation_text(std::string_view code) {
  // Only the first character is looked up, and front() needs one, hence the test for an empty
  // code. A code without a meaning is shown as it is, and an empty one as a dash.
  const std::string_view meaning = code.empty() ? "" : meaning_of(situations, code.front());
  return meaning.empty() ? or_dash(std::string(code))
                         : std::string(code) + " (" + std::string(meaning) + ")";
}

Answer blank_number() { return nothing(no_number_sentence()); }

// A query that lists rows of one table about a serial number: its statement
// (one "?", the number), the columns' headings, the heading over them and
// the sentence when there are none, each followed by the number.
struct Listing {
  std::string_view sql;
  std::vector<std::string> headings;
  std::string_view heading;
  std::string_view heading_end;  // after the number
  std::string_view none;
};

// The rows of a listing, each shown through `show` first.
template <class Show>
Answer listing(const Chars<15>& serial_no, const Listing& l, Show&& show) {
  // Only a blank number is turned away; a malformed one is still looked up.
  if (form_of(serial_no) == SerialForm::blank) return blank_number();
  auto rows = about(l.sql, serial_no);
  if (!rows) return app::Failure{rows.error()};
  const std::string number = number_text(serial_no);
  if (rows->empty()) return nothing(std::string(l.none) + " " + number + ".");
  // `show` works on the cells by their position in the SELECT and may add cells, but each row has
  // to end with as many as there are headings.
  for (appdata::Row& row : *rows) show(row);
  return Sections{table(std::string(l.heading) + " " + number + std::string(l.heading_end),
                        l.headings, rows_of(std::move(*rows)))};
}

}  // namespace

std::string no_number_sentence() { return "Nenhum número de série recebido."; }

std::string unknown_number_sentence(const Chars<15>& serial_no) {
  return "Número de série " + number_text(serial_no) + " não encontrado no cadastro.";
}

std::string today() {
  // The user's day, by the machine's time zone, not UTC's.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // Ten characters and the closing zero fit in 16. The form is that of the stored dates, so the
  // result can be compared with them as text.
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

std::string shown_date(std::string_view iso) {
  // Only the length is tested: "2023-01-15" becomes "15/01/2023", an empty date a dash, and text
  // of another length is shown unchanged.
  if (iso.size() != 10) return or_dash(std::string(iso));
  return std::string(iso.substr(8, 2)) + "/" + std::string(iso.substr(5, 2)) + "/" +
         std::string(iso.substr(0, 4));
}

Answer external_files(const Chars<15>& serial_no) {
  return listing(serial_no,
                 {"SELECT nome, tipo, data, tamanho, local FROM arquivos_externos "
                  "WHERE numero_serie = ? ORDER BY data, nome",
                  {"Arquivo", "Tipo", "Data", "Bytes", "Local"},
                  "Arquivos externos do número de série",
                  ":",
                  "Nenhum arquivo externo associado ao número de série"},
                 [](appdata::Row& row) {
                   // Done after the statement has sorted by `data`: in the shown form, text order
                   // would no longer be date order.
                   row[2] = shown_date(row[2]);
                   row[3] = grouped(row[3]);
                 });
}

Answer service_calls(const Chars<15>& serial_no) {
  return listing(serial_no,
                 {"SELECT numero, abertura, encerramento, estado, tecnico, problema FROM chamadas "
                  "WHERE numero_serie = ? ORDER BY abertura DESC, numero DESC",
                  {"Chamada", "Abertura", "Encerramento", "Estado", "Técnico", "Problema"},
                  "Chamadas do número de série",
                  ", da mais recente:",
                  "Nenhuma chamada registrada para o número de série"},
                 [](appdata::Row& row) {
                   row[1] = shown_date(row[1]);
                   row[2] = shown_date(row[2]);
                 });
}

Answer general_data(const Chars<15>& serial_no) {
  if (form_of(serial_no) == SerialForm::blank) return blank_number();
  const auto found = appdata::find_serial(serial_no);
  if (!found) return app::Failure{found.error()};
  if (!*found) return nothing(unknown_number_sentence(serial_no));
  const SerialDetails& d = (*found)->details;
  appscreen::Section section;
  section.values = serial_values(serial_no, d);
  // What the other tables say about the product, the branch and the customer.
  const std::string keys[] = {appdata::param(d.sn_detail_3), appdata::param(d.sn_detail_7),
                              appdata::param(d.sn_detail_8), std::string(d.sn_detail_9.view())};
  // A SELECT of subqueries without a FROM gives one row whatever they find, so front() below has a
  // row to take. A product, branch or customer that is not there leaves its cell empty, shown as a
  // dash. The keys must follow the order of the question marks, the last two both belonging to the
  // customer.
  const auto more = appdata::query(
      "SELECT (SELECT linha FROM produtos WHERE codigo = ?), "
      "(SELECT nome || ' (' || cidade || '/' || uf || ')' FROM filiais WHERE codigo = ?), "
      "(SELECT nome FROM clientes WHERE tipo = ? AND codigo = ?)",
      keys);
  if (!more) return app::Failure{more.error()};
  const appdata::Row& row = more->front();
  section.values.push_back({"Linha do produto", or_dash(row[0])});
  section.values.push_back({"Nome da filial", or_dash(row[1])});
  section.values.push_back({"Nome do cliente", or_dash(row[2])});
  return Sections{std::move(section)};
}

Answer warranties(const Chars<15>& serial_no, std::string_view day) {
  std::size_t in_force = 0;
  auto answer = listing(serial_no,
                        {"SELECT contrato, plano, inicio, fim, estado FROM contratos_garantia "
                         "WHERE numero_serie = ? ORDER BY inicio DESC, contrato",
                         {"Contrato", "Plano", "Início", "Fim", "Estado", "Hoje"},
                         "Contratos de garantia estendida do número de série",
                         ":",
                         "Nenhum contrato de garantia estendida para o número de série"},
                        [&](appdata::Row& row) {
                          // A cancelled contract covers nothing; any other covers its own days.
                          const bool now = row[4] != "Cancelado" && row[2] <= day && day <= row[3];
                          // `now` has to be worked out before the two dates below are rewritten,
                          // since it compares them with `day` as text, which needs YYYY-MM-DD on
                          // both sides. Both ends count: a contract from 2023-01-15 to 2024-01-14
                          // is in force on 2024-01-14 and no longer on 2024-01-15.
                          in_force += now ? 1 : 0;
                          row[2] = shown_date(row[2]);
                          row[3] = shown_date(row[3]);
                          // The statement gives five columns; this is the sixth, under "Hoje".
                          row.emplace_back(now ? "em vigor" : "fora de vigência");
                        });
  // Without columns the answer is already a sentence saying there is no number or no contract, and
  // a second one would only repeat it. A failure goes back untouched.
  if (answer && !answer->front().columns.empty())
    answer->front().paragraphs.emplace_back(in_force == 0 ? "Nenhum contrato em vigor hoje."
                                                          : "Há contrato em vigor hoje.");
  return answer;
}

Answer customer(const Chars<1>& kind, const Digits<5>& code) {
  if (kind.equals(" ")) return nothing("Nenhum cliente recebido.");
  const std::string who = coded_text(kind, customer_kinds) + ", código " + shown(code);
  // Both statements take the same two keys in the same order. The code is bound with its leading
  // zeros.
  const std::string keys[] = {appdata::param(kind), std::string(code.view())};
  const auto found = appdata::query(
      "SELECT nome, documento, cidade, uf, telefone FROM clientes WHERE tipo = ? AND codigo = ?",
      keys);
  if (!found) return app::Failure{found.error()};
  auto serials = appdata::query(
      "SELECT numero_serie, codigo_produto, descricao_produto FROM numeros_serie "
      "WHERE tipo_cliente = ? AND codigo_cliente = ? ORDER BY numero_serie",
      keys);
  if (!serials) return app::Failure{serials.error()};
  appscreen::Section who_it_is;
  // A customer missing from clientes does not end the answer: the serial numbers carry the kind
  // and code themselves, so they are still looked up for the second section.
  if (found->empty()) {
    who_it_is.paragraphs.push_back("Cliente " + who + " não encontrado no cadastro de clientes.");
  } else {
    const appdata::Row& c = found->front();
    who_it_is.values = {{"Cliente", c[0]},
                        {"Tipo e código", who},
                        {"Documento", c[1]},
                        {"Cidade", c[2] + "/" + c[3]},
                        {"Telefone", c[4]}};
  }
  appscreen::Section numbers;
  if (serials->empty())
    numbers.paragraphs.emplace_back("Nenhum número de série deste cliente no cadastro.");
  else
    numbers = table("Números de série do cliente:", {"Número de série", "Produto", "Descrição"},
                    rows_of(std::move(*serials)));
  return Sections{std::move(who_it_is), std::move(numbers)};
}

Answer notes(const Chars<15>& serial_no) {
  return listing(serial_no,
                 {"SELECT data, autor, texto FROM observacoes WHERE numero_serie = ? "
                  "ORDER BY data, autor",
                  {"Data", "Autor", "Observação"},
                  "Observações do número de série",
                  ":",
                  "Nenhuma observação registrada para o número de série"},
                 [](appdata::Row& row) { row[0] = shown_date(row[0]); });
}

Answer components(const Chars<15>& serial_no) {
  if (form_of(serial_no) == SerialForm::blank) return blank_number();
  using Row = appscreen::Section::Row;
  // The number asked for is the first row, at depth 0, so a tree of one row means that no
  // component was found.
  std::vector<Row> tree{{{shown(serial_no), "", "", ""}, 0}};
  // Holds the numbers already opened, starting with the one asked for, so that a component that
  // contains it does not start the walk over.
  std::set<std::string> seen{appdata::param(serial_no)};
  // Depth first, each component under the one it went into.
  struct Walk {
    std::vector<Row>& tree;
    std::set<std::string>& seen;
    app::Result<> from(const std::string& parent, std::size_t depth) {
      const std::string key[] = {parent};
      // The rows come back as copies, so the same statement can run again for a component while
      // this loop is still going through its parent's.
      const auto rows = appdata::query(
          "SELECT componente, codigo_produto, descricao, data_montagem FROM rastreabilidade "
          "WHERE numero_serie = ? ORDER BY componente",
          key);
      if (!rows) return app::Failure{rows.error()};
      for (const appdata::Row& r : *rows) {
        tree.push_back({{r[0], r[1], r[2], shown_date(r[3])}, depth + 1});
        // A repeated number is shown again but not opened again: if A holds B and B holds A, the
        // rows are A, B, A at depths 0, 1 and 2, and there it stops. A call at depth 15 adds rows
        // at 16 and goes no deeper; testing the depth first keeps those out of `seen`.
        if (depth + 1 < deepest && seen.insert(r[0]).second)
          if (auto deeper = from(r[0], depth + 1); !deeper) return deeper;
      }
      return {};
    }
  } walk{tree, seen};
  if (auto walked = walk.from(appdata::param(serial_no), 0); !walked)
    return app::Failure{walked.error()};
  if (tree.size() == 1)
    return nothing("Nenhum componente rastreado no número de série " + number_text(serial_no) +
                   ".");
  return Sections{table("Componentes montados no número de série " + number_text(serial_no) + ":",
                        {"Número de série", "Produto", "Descrição", "Montagem"}, std::move(tree))};
}

Answer assemblies(const Chars<15>& serial_no) {
  if (form_of(serial_no) == SerialForm::blank) return blank_number();
  using Row = appscreen::Section::Row;
  std::vector<Row> chain{{{shown(serial_no), "", ""}, 0}};
  std::string at = appdata::param(serial_no);
  std::set<std::string> seen{at};
  // Climbs one level a turn, 16 at most, from the number to what it was built into, and so on up.
  for (std::size_t depth = 0; depth < deepest; ++depth) {
    const std::string key[] = {at};
    // Where it went, and what that is: a component itself, or a serial number.
    const auto rows = appdata::query(
        "SELECT r.numero_serie, r.data_montagem, "
        "COALESCE((SELECT p.descricao FROM rastreabilidade p WHERE p.componente = r.numero_serie), "
        "(SELECT s.descricao_produto FROM numeros_serie s WHERE s.numero_serie = r.numero_serie), "
        "'') FROM rastreabilidade r WHERE r.componente = ?",
        key);
    if (!rows) return app::Failure{rows.error()};
    if (rows->empty()) break;
    const appdata::Row& r = rows->front();
    chain.push_back({{r[0], or_dash(r[2]), shown_date(r[1])}, depth + 1});
    at = r[0];
    // The repeated number is already in the chain by now, so a loop shows where it closes before
    // the climb ends.
    if (!seen.insert(at).second) break;
  }
  if (chain.size() == 1)
    return nothing("O número de série " + number_text(serial_no) +
                   " não foi montado em nenhum outro.");
  return Sections{
      table("Onde o número de série " + number_text(serial_no) + " foi montado, até o topo:",
            {"Número de série", "Descrição", "Montagem"}, std::move(chain))};
}

Answer status_history(const Chars<15>& serial_no) {
  return listing(serial_no,
                 {"SELECT data, situacao, motivo FROM historico_status WHERE numero_serie = ? "
                  "ORDER BY data DESC",
                  {"Data", "Situação", "Motivo"},
                  "Histórico de situações do número de série",
                  ", da mais recente:",
                  "Nenhuma mudança de situação registrada para o número de série"},
                 [](appdata::Row& row) {
                   row[0] = shown_date(row[0]);
                   // The code stays in front of its meaning, so one that has no known meaning can
                   // still be read in the table.
                   row[1] = situation_text(row[1]);
                 });
}

}  // namespace kst
