// The web back-end's reading of the messages from the page: a page that
// sends the input's lines, one message each, to the screens the back-end
// shows (a form with an entry and a list, a page, a list to choose from, a
// message box), as the input's first byte orders them. Whatever the page
// sends, a key comes back as a key the script language names, an action
// as the form's own with a list item in range, a choice within the list,
// and the window ends once the page has nothing more to say.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/screen/web.h"

namespace {

using appscreen::web::Clock;

// A page that says the input's lines, then leaves for good.
class Page final : public appscreen::web::Channel {
 public:
  explicit Page(std::string_view said) {
    for (std::size_t at = 0; at <= said.size();) {
      const auto end = std::min(said.find('\n', at), said.size());
      messages_.emplace_back(said.substr(at, end - at));
      at = end + 1;
    }
  }
  void show(std::string screen) override { check_json(screen); }
  void overlay(std::string message) override { check_json(message); }
  void tell(std::string message) override { check_json(message); }
  std::optional<std::string> receive(Clock::time_point) override {
    if (messages_.empty()) return std::nullopt;
    std::string next = std::move(messages_.front());
    messages_.pop_front();
    ++heard_;
    return next;
  }
  std::size_t heard() const override { return heard_; }
  std::optional<Clock::time_point> unconnected_since() const override {
    if (messages_.empty()) return Clock::time_point{};
    return std::nullopt;
  }
  bool reconnects() const override { return false; }
  void close(std::string last) override { check_json(last); }

 private:
  // What the back-end says is one JSON object.
  static void check_json(const std::string& text) {
    if (!text.empty() && (text.front() != '{' || text.back() != '}')) std::abort();
  }
  std::deque<std::string> messages_;
  std::size_t heard_ = 0;
};

appscreen::Form form_with_controls() {
  using appscreen::Form;
  Form form;
  form.title = "Fuzz";
  form.controls = {
      Form::Entry{.label = "Entrada", .value = "valor", .width = 15, .action = "type"},
      Form::List{.label = "Lista", .items = {"um", "dois", "tr\xC3\xAAs"}, .action = "choose"},
      Form::Entry{.label = "Outra", .action = "name"},
  };
  return form;
}

void check(const appscreen::Input& input, const appscreen::Form& form) {
  using Kind = appscreen::Input::Kind;
  if (input.kind == Kind::action) {
    const auto& list = std::get<appscreen::Form::List>(form.controls[1]);
    if (input.action == list.action) {
      if (input.number < 1 || input.number > list.items.size()) std::abort();
    } else if (input.action != "type" && input.action != "name") {
      std::abort();
    }
  } else if (input.kind != Kind::key && input.kind != Kind::end) {
    std::abort();  // a form meets keys and its own actions only
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t order = data[0];
  const std::string_view said(reinterpret_cast<const char*>(data + 1), size - 1);
  auto backend =
      appscreen::web::backend(std::make_unique<Page>(said), std::chrono::milliseconds(0));
  const appscreen::Form form = form_with_controls();
  const appscreen::Page page{"P\xC3\xA1gina", {"linha"}, "Enter: voltar"};
  const std::vector<std::string> items = {"a", "b"};
  for (std::size_t screen = 0; screen < 64; ++screen) {
    switch ((order >> (2 * (screen % 4))) & 3) {
      case 0: {
        const auto input = backend->next_input(form);
        check(input, form);
        if (input.kind == appscreen::Input::Kind::end) return 0;
        break;
      }
      case 1:
        backend->show_page(page);
        break;
      case 2:
        if (const auto chosen = backend->choose(page, items, 1); chosen && *chosen >= items.size())
          std::abort();
        break;
      default:
        backend->message_box("Caixa", "texto");
        break;
    }
  }
  backend->finish();
  return 0;
}
