/*
 * Drives a WebSocket over a Unix-domain socket with blocking calls, and separately sends raw bytes
 * to read back an HTTP status. A page first connects the underlying stream, then performs the
 * handshake on it, and after that exchanges whole messages. Both layers belong to one object, and
 * the outcome of these steps comes back as an error code.
 */
#include "tests/support/page_socket.h"

#include <boost/asio/buffer.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>

namespace page_socket {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using local = net::local::stream_protocol;

// io stands before ws because the stream is built on it and must be destroyed first.
struct PageSocket::Impl {
  net::io_context io;
  websocket::stream<Stream> ws{io};
};

PageSocket::PageSocket() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete, as unique_ptr needs the full type to delete it.
PageSocket::~PageSocket() = default;

beast::error_code PageSocket::connect(const std::string& socket, std::chrono::milliseconds time) {
  raw().expires_after(time);
  beast::error_code ec;
  raw().connect(local::endpoint(socket), ec);
  return ec;
}

beast::error_code PageSocket::handshake(const std::string& host, const std::string& target,
                                        const Headers& headers) {
  // Must be set before the handshake, which builds the request. The headers are captured by copy
  // because the stream keeps the decorator; with set, a repeated name keeps its last value.
  impl_->ws.set_option(websocket::stream_base::decorator([headers](websocket::request_type& r) {
    for (const auto& [name, value] : headers) r.set(name, value);
  }));
  beast::error_code ec;
  impl_->ws.handshake(host, target, ec);
  return ec;
}

beast::error_code PageSocket::read(std::string& message, std::chrono::milliseconds time) {
  raw().expires_after(time);
  beast::flat_buffer buffer;
  beast::error_code ec;
  impl_->ws.read(buffer, ec);
  // Replaces the old contents even when the read failed, so check the code before using the
  // message.
  message = beast::buffers_to_string(buffer.data());
  return ec;
}

beast::error_code PageSocket::write(std::string_view text, std::chrono::milliseconds time) {
  raw().expires_after(time);
  beast::error_code ec;
  impl_->ws.write(net::buffer(text.data(), text.size()), ec);
  return ec;
}

// Bytes written here bypass the WebSocket framing.
Stream& PageSocket::raw() { return beast::get_lowest_layer(impl_->ws); }

unsigned status_of_answer(const std::string& socket, const std::string& bytes,
                          std::chrono::milliseconds time) {
  net::io_context io;
  Stream stream(io);
  stream.expires_after(time);
  beast::error_code ec;
  stream.connect(local::endpoint(socket), ec);
  if (ec) return 0;
  net::write(stream, net::buffer(bytes), ec);
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  // This sets ec anew, so an answer counts even if the write before it failed. Reading stops after
  // the header; the body is not waited for.
  http::read_header(stream, buffer, parser, ec);
  return ec ? 0 : parser.get().result_int();
}

}  // namespace page_socket
