// The screen service in a browser: what the web back-end says to the page
// and hears from it, and the channels it says it over. The page gets every
// screen as one JSON message and answers with one line of text a message:
//
//   key NAME        a key, named as a script names it ("f5", "tab", "esc")
//   WORD TEXT       the form's own action: its entry's text or a list item
//   N ok | N back   the answer to screen N, a page or a message box
//   N pick I        item I (from 1) of the list on screen N
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "modcall/result.h"
#include "platform/screen/backend.h"

namespace appscreen::web {

using Clock = std::chrono::steady_clock;

// The largest message taken from the page; anything longer ends its
// connection.
inline constexpr std::size_t message_limit = 4096;

// How the messages travel. A channel keeps the screen last shown and gives
// it to every browser that connects after it.
class Channel {
 public:
  virtual ~Channel() = default;
  // Shown now and to every browser that connects from here on; `overlay`
  // (the busy indicator) is shown over the screen until cleared.
  virtual void show(std::string screen) = 0;
  virtual void overlay(std::string message) = 0;
  // A passing message (the bell) to the browser connected now, if any.
  virtual void tell(std::string message) = 0;
  // The browser's next message, waiting until `until` at most.
  [[nodiscard]] virtual std::optional<std::string> receive(Clock::time_point until) = 0;
  // How many messages of the browser connected now have been received:
  // 0 until the first one after it connected. The page counts what it sends
  // the same way, so that a form tells it which of its edits it has seen.
  [[nodiscard]] virtual std::size_t heard() const = 0;
  // Since when no browser is connected; nothing while one is.
  [[nodiscard]] virtual std::optional<Clock::time_point> unconnected_since() const = 0;
  // Whether a browser may still come back once the connection is lost.
  [[nodiscard]] virtual bool reconnects() const = 0;
  // Sends what is waiting and says goodbye.
  virtual void close(std::string last) = 0;
};

// The listening side: "[ADDRESS:]PORT". Prints the address to open. Its
// server is the web library's, loaded on the first call (web_server_library.h).
[[nodiscard]] app::Result<std::unique_ptr<Channel>> listen(std::string_view where);
// Standard input and output, one message a line, for a server that starts
// one process per window (consulta-web-many); standard output is kept for the
// messages, and what else writes there goes to standard error.
[[nodiscard]] std::unique_ptr<Channel> stdio_channel();

// The back-end over `channel`; with no browser connected for `grace`, the
// window counts as closed.
[[nodiscard]] std::unique_ptr<Backend> backend(std::unique_ptr<Channel> channel,
                                               std::chrono::milliseconds grace);
// How long a lost browser is waited for: APP_SCREEN_WEB_GRACE seconds, or 60.
[[nodiscard]] std::chrono::milliseconds grace_from_environment();

// ---- the protocol, for the back-end and its tests ----

// `text` as a JSON string, quotes included; bytes that are not UTF-8 become
// U+FFFD.
[[nodiscard]] std::string json_string(std::string_view text);
// `heard`: how many of the page's messages were taken before the form was
// drawn, so that the page knows which of its own edits the form has seen.
[[nodiscard]] std::string form_message(const Form& form, std::size_t screen, std::size_t heard);
// With `items`, a list whose item `current` (from 0) has the focus first.
[[nodiscard]] std::string page_message(const Page& page, const std::vector<std::string>* items,
                                       std::size_t screen, std::size_t current = 0);
[[nodiscard]] std::string box_message(std::string_view title, std::string_view text,
                                      std::size_t screen);

}  // namespace appscreen::web
