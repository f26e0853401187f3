// A page's WebSocket to consulta-web-many on its Unix socket, for the tests
// and the load benchmark: Beast's synchronous client, whose operations take
// long to compile, compiled once here rather than in every file that opens
// a page.
#pragma once

// Boost 1.74's Asio uses std::exchange without including it.
#include <utility>

#include <boost/asio/local/stream_protocol.hpp>
#include <boost/beast/core/basic_stream.hpp>
#include <boost/beast/core/error.hpp>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace page_socket {

using Stream = boost::beast::basic_stream<boost::asio::local::stream_protocol>;

class PageSocket {
 public:
  using Headers = std::vector<std::pair<std::string, std::string>>;

  PageSocket();
  ~PageSocket();
  PageSocket(const PageSocket&) = delete;
  PageSocket& operator=(const PageSocket&) = delete;

  // Connects to the server's `socket`; this and the handshake after it
  // have `time`.
  boost::beast::error_code connect(const std::string& socket, std::chrono::milliseconds time);
  // Opens the WebSocket at `target` of `host`, the request carrying
  // `headers` besides.
  boost::beast::error_code handshake(const std::string& host, const std::string& target,
                                     const Headers& headers);
  // The next message into `message`, within `time`.
  boost::beast::error_code read(std::string& message, std::chrono::milliseconds time);
  // `text` as one message, within `time`.
  boost::beast::error_code write(std::string_view text, std::chrono::milliseconds time);
  // The connection as it is, for bytes of the test's own.
  Stream& raw();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The status of the answer to `bytes`, sent as they are to the server's
// `socket`, within `time`; 0 when the connection closes without one.
unsigned status_of_answer(const std::string& socket, const std::string& bytes,
                          std::chrono::milliseconds time);

}  // namespace page_socket
