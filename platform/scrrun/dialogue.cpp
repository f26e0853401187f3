#include "platform/scrrun/dialogue.h"
#include "modcall/cp1252.h"

#include <algorithm>
#include <cstdio>

#include "platform/kst/serial_details.h"
#include "platform/scrrun/encoding.h"

namespace scrrun {
namespace {

using Name = appscreen::Key::Name;
using InputKind = appscreen::Input::Kind;

constexpr std::size_t serial_width = decltype(ScreenData::serial_no)::width;
constexpr std::size_t description_width = decltype(ScreenData::option_text)::width;
constexpr char32_t clear_field = 0x15;  // Ctrl-U

std::size_t text_length(const app::Chars<15>& field) { return field.trimmed().size(); }

appscreen::Key function_key(int number) { return {Name::function, 0, number}; }

}  // namespace

bool serves(const ScreenControl& control) {
  return control.sc_set_name.equals(outside::own_screen_set);
}

std::size_t option_count(const ScreenData& data) { return data.option_count.read().value_or(0); }

std::string_view option_text(const ScreenData& data, std::size_t index) {
  return data.option_list.view().substr(index * outside::option_line_width, description_width);
}

bool Dialogue::take_up(ScreenData& data) {
  const bool starting = !running_;
  if (starting) start(data);
  const bool validated = validating_;
  if (validating_) {
    serial_accepted_ = data.status_code.is_zero();
    validating_ = false;
  }
  if (!data.status_code.is_zero()) {
    message_ = visible(data.msg_text.trimmed());
    message_on_serial_ = validated;
    data.status_code.set(0);
    has_pending_ = false;
    std::erase_if(steps_, [](const Step& s) { return s.kind == Step::Kind::query_after_choice; });
  } else if (refreshing_) {
    message_ = "Lista de opções atualizada: " + std::to_string(option_count(data)) + " opções";
    message_on_serial_ = false;
  }
  refreshing_ = false;
  if (!data.serial_no.equals(serial_at_return_.view())) {
    enter_serial(data);
    hand_over(data, {'C', serial_number});
    return true;
  }
  if (highlight_ >= option_count(data)) highlight_ = 0;
  // The highlighted option is the chosen one from the first frame on.
  if (starting && data.option_text.trimmed().empty() && option_count(data) > 0) return choose(data);
  if (!has_pending_) return false;
  has_pending_ = false;
  hand_over(data, pending_);
  return true;
}

void Dialogue::start(const ScreenData& data) {
  running_ = true;
  focus_ = Focus::serial;
  enter_serial(data);
  serial_at_return_ = data.serial_no;
  // A number the program opens the set on has passed its validation.
  serial_accepted_ = text_length(data.serial_no) > 0;
  validating_ = false;
  highlight_ = 0;
  for (std::size_t i = 0; i < option_count(data); ++i)
    if (data.option_text.equals(option_text(data, i))) highlight_ = i;
  has_pending_ = false;
  steps_.clear();
  message_.clear();
}

void Dialogue::take(const appscreen::Input& input) {
  if (input.kind != InputKind::key || input.key.name != Name::resize) message_.clear();
  switch (input.kind) {
    case InputKind::key:
      return steps_.push_back({Step::Kind::key, input.key});
    case InputKind::action:
      if (const auto action = window_action(input.action)) return take(*action, input);
      break;
    case InputKind::end:
      return steps_.push_back({Step::Kind::key, function_key(quit_key)});
    case InputKind::ok:
    case InputKind::back:
    case InputKind::pick:
      break;
  }
  // An answer for another screen, or an action of another form: the script has
  // lost its way.
  appscreen::refuse(input, "an action on the window \"" + std::string(main_window) + "\"");
}

void Dialogue::take(WindowAction action, const appscreen::Input& input) {
  const auto key = [this](appscreen::Key k) { steps_.push_back({Step::Kind::key, k}); };
  switch (action) {
    case WindowAction::type:
      steps_.push_back({Step::Kind::focus_serial});
      steps_.push_back({Step::Kind::clear});
      for (const char32_t c : cp1252::decode_utf8(input.text)) key({Name::character, c});
      return;
    case WindowAction::leave:
      return key({Name::tab});
    case WindowAction::choose:
      steps_.push_back({Step::Kind::focus_options});
      return steps_.push_back({Step::Kind::select, {}, input.number, input});
    case WindowAction::query:
      return key(function_key(query_key));
    case WindowAction::detail:
      return key(function_key(detail_key));
    case WindowAction::refresh:
      return key(function_key(refresh_key));
    case WindowAction::help:
      return key(function_key(help_key));
    case WindowAction::ctxhelp:
      return key(function_key(ctx_help_key));
    case WindowAction::about:
      return key(function_key(about_key));
    case WindowAction::quit:
      return key(function_key(quit_key));
  }
}

bool Dialogue::run(ScreenData& data) {
  while (!steps_.empty()) {
    const Step step = steps_.front();
    steps_.pop_front();
    if (apply(data, step)) return true;
  }
  return false;
}

bool Dialogue::apply(ScreenData& data, const Step& step) {
  switch (step.kind) {
    case Step::Kind::focus_serial:
      if (focus_ != Focus::serial) {
        focus_ = Focus::serial;
        enter_serial(data);
      }
      return false;
    case Step::Kind::focus_options:
      return focus_ == Focus::serial && leave_serial(data);
    case Step::Kind::clear:
      data.serial_no.clear();
      cursor_ = 0;
      return false;
    case Step::Kind::select:
      if (step.number >= 1 && step.number <= option_count(data)) {
        highlight_ = step.number - 1;
        return choose(data);
      }
      appscreen::refuse(step.from,
                        "\"choose 1\" to \"choose " + std::to_string(option_count(data)) + "\"");
      return false;
    case Step::Kind::place_cursor:
      cursor_ = std::min(step.number, text_length(data.serial_no));
      return false;
    case Step::Kind::query_after_choice:
      return on_function(data, query_key);
    case Step::Kind::key:
      if (step.key.name == Name::function) return on_function(data, step.key.number);
      if (step.key.name == Name::point) {
        on_point(step.key);
        return false;
      }
      return focus_ == Focus::serial ? on_serial(data, step.key) : on_options(data, step.key);
  }
  return false;
}

bool Dialogue::on_serial(ScreenData& data, const appscreen::Key& key) {
  const std::size_t length = text_length(data.serial_no);
  switch (key.name) {
    case Name::character:
      if (key.ch == clear_field)
        apply(data, {Step::Kind::clear});
      else
        type(data, key.ch);
      return false;
    case Name::backspace:
      if (cursor_ > 0) erase(data, --cursor_);
      return false;
    case Name::del:
      if (cursor_ < length) erase(data, cursor_);
      return false;
    case Name::left:
      if (cursor_ > 0) --cursor_;
      return false;
    case Name::right:
      if (cursor_ < length) ++cursor_;
      return false;
    case Name::home:
      cursor_ = 0;
      return false;
    case Name::end:
      cursor_ = length;
      return false;
    case Name::tab:
    case Name::back_tab:
    case Name::enter:
    case Name::down:
      return leave_serial(data);
    default:
      return false;
  }
}

bool Dialogue::on_options(ScreenData& data, const appscreen::Key& key) {
  const std::size_t count = option_count(data);
  switch (key.name) {
    case Name::up:
      return highlight_ > 0 && move_to(data, highlight_ - 1);
    case Name::down:
      return move_to(data, highlight_ + 1);
    case Name::home:
      return move_to(data, 0);
    case Name::end:
    case Name::page_down:
      return count > 0 && move_to(data, count - 1);
    case Name::page_up:
      return move_to(data, 0);
    case Name::enter:
      // Chooses and starts the query, as F5 does after the choice.
      steps_.push_front({Step::Kind::query_after_choice});
      return choose(data);
    case Name::tab:
    case Name::back_tab:
      focus_ = Focus::serial;
      enter_serial(data);
      return false;
    case Name::character:
      // The option's number chooses it.
      if (key.ch >= U'1' && key.ch <= U'9' && key.ch - U'1' < count) {
        highlight_ = key.ch - U'1';
        return choose(data);
      }
      appscreen::beep();
      return false;
    default:
      return false;
  }
}

bool Dialogue::on_function(ScreenData& data, int number) {
  switch (number) {
    case help_key:
      hand_over(data, {'H', main_window});
      return true;
    case ctx_help_key:
      hand_over(data, {'A', focus_ == Focus::serial ? serial_number : option_selector});
      return true;
    case query_key:
      return after_serial(data, {'P', main_window});
    case detail_key:
      return after_serial(data, {'C', detail_window});
    case refresh_key:
      hand_over(data, {'R', main_window});
      return true;
    case about_key:
      hand_over(data, {'C', about});
      return true;
    case quit_key:
      running_ = false;
      hand_over(data, {' ', main_window, true});
      return true;
    default:
      appscreen::beep();
      return false;
  }
}

// A click: on the serial-number field (0) it gets the focus with the cursor
// where the click fell (`ch` columns into the field), on an option (from 1)
// chooses it, as a script's "choose" does.
void Dialogue::on_point(const appscreen::Key& key) {
  if (key.number <= 0) {
    steps_.push_front({Step::Kind::place_cursor, {}, key.ch});
    return steps_.push_front({Step::Kind::focus_serial});
  }
  steps_.push_front({Step::Kind::select, {}, static_cast<std::size_t>(key.number)});
  steps_.push_front({Step::Kind::focus_options});
}

// A changed serial number is validated when the field is left.
bool Dialogue::leave_serial(ScreenData& data) {
  focus_ = Focus::options;
  if (data.serial_no.equals(serial_on_entry_.view())) return false;
  serial_on_entry_ = data.serial_no;
  hand_over(data, {'C', serial_number});
  return true;
}

void Dialogue::enter_serial(const ScreenData& data) {
  serial_on_entry_ = data.serial_no;
  cursor_ = text_length(data.serial_no);
}

// A launch needs a number that its validation accepted. From the
// serial-number field a changed number is validated first, and the launch
// goes ahead only when that brings no message back.
bool Dialogue::after_serial(ScreenData& data, const Event& event) {
  if (text_length(data.serial_no) == 0)
    return refuse_launch(data, "Informe o número de série antes de consultar");
  if (focus_ == Focus::serial && !data.serial_no.equals(serial_on_entry_.view())) {
    serial_on_entry_ = data.serial_no;
    pending_ = event;
    has_pending_ = true;
    hand_over(data, {'C', serial_number});
    return true;
  }
  if (!serial_accepted_) return refuse_launch(data, "Corrija o número de série antes de consultar");
  hand_over(data, event);
  return true;
}

// Said on the message line, and the field gets the focus to be put right.
bool Dialogue::refuse_launch(const ScreenData& data, std::string text) {
  if (focus_ != Focus::serial) {
    focus_ = Focus::serial;
    enter_serial(data);
  }
  notice(std::move(text));
  return false;
}

// Moving the highlight chooses the option it lands on.
bool Dialogue::move_to(ScreenData& data, std::size_t index) {
  if (index == highlight_ || index >= option_count(data)) return false;
  highlight_ = index;
  return choose(data);
}

// The description goes to the program, and the level check follows.
bool Dialogue::choose(ScreenData& data) {
  if (highlight_ >= option_count(data)) {
    appscreen::beep();
    return false;
  }
  data.option_text.set(option_text(data, highlight_));
  pending_ = {'C', level_check};
  has_pending_ = true;
  hand_over(data, {'C', option_selector});
  return true;
}

// Letters go in as capitals; anything a serial number cannot hold is
// refused as it is typed.
void Dialogue::type(ScreenData& data, char32_t c) {
  auto& bytes = data.serial_no.bytes;
  if (c >= U'a' && c <= U'z') c += U'A' - U'a';
  const auto byte = typed(c);
  if (!byte || !kst::serial_char(*byte)) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    return notice(std::string("Caractere não aceito no número de série (") + code +
                  "): use A-Z, 0-9 ou -");
  }
  if (cursor_ >= serial_width || bytes[serial_width - 1] != ' ')
    return notice("O número de série tem no máximo 15 caracteres");
  for (std::size_t i = serial_width - 1; i > cursor_; --i) bytes[i] = bytes[i - 1];
  bytes[cursor_++] = *byte;
}

void Dialogue::erase(ScreenData& data, std::size_t at) {
  auto& bytes = data.serial_no.bytes;
  for (std::size_t i = at; i + 1 < serial_width; ++i) bytes[i] = bytes[i + 1];
  bytes[serial_width - 1] = ' ';
}

// The window's own notices all speak of the serial number.
void Dialogue::notice(std::string text) {
  message_ = std::move(text);
  message_on_serial_ = true;
  appscreen::beep();
}

void Dialogue::hand_over(ScreenData& data, const Event& event) {
  data.event_code.bytes[0] = event.code;
  data.object_name.set(event.object);
  data.end_flag.set(event.ends ? "F" : " ");
  serial_at_return_ = data.serial_no;
  validating_ = event.object == serial_number;
  refreshing_ = event.code == 'R';
}

}  // namespace scrrun
