// The compiled form's writer, which the build's tool and the tests alone
// link: SCRRUN only reads forms.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/scrrun/cereal_archive.h"
#include "platform/scrrun/compiled_format.h"
#include "platform/scrrun/compiled_set.h"

namespace scrrun {

std::string compiled_form(const ScreenSet& set, std::string_view text) {
  std::ostringstream checked;
  cereal::BinaryOutputArchive{checked}(set);
  const std::string bytes = std::move(checked).str();
  std::ostringstream form;
  cereal::BinaryOutputArchive{form}(
      cereal::binary_data(compiled::format.data(), compiled::format.size()),
      compiled::check_of(bytes), cereal::make_size_tag(cereal::size_type{text.size()}),
      cereal::binary_data(text.data(), text.size()),
      cereal::binary_data(bytes.data(), bytes.size()));
  return std::move(form).str();
}

app::Result<> compile_screen_set(const std::string& set_path, const std::string& compiled_path) {
  const app::Result<compiled::FileBytes> text = compiled::set_text(set_path);
  if (!text) return app::Failure{text.error()};
  const app::Result<ScreenSet> set = parse_screen_set(text->view(), set_path);
  if (!set) return app::Failure{set.error()};
  // Written whole under another name first, so that a build cut short leaves
  // no form half written.
  const std::string part = compiled_path + ".part";
  std::ofstream out(part, std::ios::binary);
  out << compiled_form(*set, text->view());
  out.close();
  if (!out || std::rename(part.c_str(), compiled_path.c_str()) != 0)
    return app::Failure{compiled_path + ": cannot write the compiled form"};
  return {};
}

}  // namespace scrrun
