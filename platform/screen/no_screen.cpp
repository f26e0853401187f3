// The screen service with neither a terminal nor a script: nothing is
// shown, and a message box is written to standard error so it is not lost.
#include <cstdio>

#include "platform/screen/backend.h"

namespace appscreen {
namespace {

class NoScreen final : public Backend {
 public:
  bool shows_screens() const override { return false; }
  void show_page(const Page&) override {}
  std::optional<std::size_t> choose(const Page&, const std::vector<std::string>&,
                                    std::size_t) override {
    return std::nullopt;
  }
  void message_box(std::string_view title, std::string_view text) override {
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(title.size()), title.data(),
                 static_cast<int>(text.size()), text.data());
  }
  void busy_on(std::string_view) override {}
  void busy_off() override {}
  Input next_input(const Form&) override { return {}; }
  void refuse(const Input&, std::string_view) override {}
  void beep() override {}
  void finish() override {}
  std::optional<std::string> refusal() const override { return std::nullopt; }
  bool may_outlive_the_process() const override { return true; }
};

}  // namespace

std::unique_ptr<Backend> no_screen() { return std::make_unique<NoScreen>(); }

}  // namespace appscreen
