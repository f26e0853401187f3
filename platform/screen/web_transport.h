// HTTP and WebSocket for the browser's server and the many-user server, by
// Boost.Beast, over a connection of any family (TCP, a Unix socket) and
// with one kind of completion. Beast's operations are templates compiled
// anew for every stream and handler they are given, at many seconds each;
// here they are compiled once for the two servers, in web_transport_*.cpp,
// and a server's own file sees none of them. (A namespace of its own, which
// the screen service does not export.)
#pragma once

// Boost 1.74's Asio uses std::exchange without including it.
#include <utility>

#include <boost/asio/generic/stream_protocol.hpp>
#include <boost/beast/core/basic_stream.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

namespace web_transport {

using Socket = boost::asio::generic::stream_protocol::socket;
// A connection while its request is read and answered, within a time the
// server sets.
using HttpStream = boost::beast::basic_stream<boost::asio::generic::stream_protocol>;
using Request = boost::beast::http::request<boost::beast::http::string_body>;
using Response = boost::beast::http::response<boost::beast::http::string_body>;
using Done = std::function<void(boost::beast::error_code)>;
using Transferred = std::function<void(boost::beast::error_code, std::size_t)>;

// http::async_read of one request, with a body or with none.
void async_read(HttpStream& stream, boost::beast::flat_buffer& buffer,
                boost::beast::http::request_parser<boost::beast::http::string_body>& parser,
                Transferred done);
void async_read(HttpStream& stream, boost::beast::flat_buffer& buffer,
                boost::beast::http::request_parser<boost::beast::http::empty_body>& parser,
                Transferred done);
// http::async_write of `response`, which lives until `done`.
void async_write(HttpStream& stream, const Response& response, Transferred done);

// A WebSocket on a connection whose upgrade request has been read, taking
// messages of `message_limit` bytes at most. The handshake has
// `handshake_time`; once open, a peer that answers nothing, pings included,
// for `idle_time` is cut off.
class WebSocket {
 public:
  struct Limits {
    std::size_t message_limit;
    std::chrono::seconds handshake_time;
    std::chrono::seconds idle_time;
  };

  WebSocket(Socket socket, const Limits& limits);
  ~WebSocket();
  WebSocket(const WebSocket&) = delete;
  WebSocket& operator=(const WebSocket&) = delete;

  [[nodiscard]] Socket::executor_type get_executor();

  // Answers the upgrade `request`.
  void async_accept(const Request& request, Done done);
  // The next message, whole, into `buffer`; got_text() tells its kind.
  void async_read(boost::beast::flat_buffer& buffer, Transferred done);
  [[nodiscard]] bool got_text() const;
  // `text` as one text message; what it views lives until `done`.
  void async_write_text(std::string_view text, Transferred done);
  // The close handshake, as a normal close.
  void async_close(Done done);
  // Closes the connection at once: the operations under way end with an
  // error.
  void cut();

 private:
  struct Stream;
  std::unique_ptr<Stream> stream_;
};

}  // namespace web_transport
