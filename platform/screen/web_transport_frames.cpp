// A WebSocket made, its messages written, its close.
#include "platform/screen/web_transport_stream.h"

#include <boost/asio/buffer.hpp>

namespace web_transport {

namespace websocket = boost::beast::websocket;

WebSocket::WebSocket(Socket socket, const Limits& limits)
    : stream_(std::make_unique<Stream>(std::move(socket))) {
  stream_->ws.read_message_max(limits.message_limit);
  // These have to be set before async_accept runs, since the handshake time counts from there.
  websocket::stream_base::timeout timeout{};
  timeout.handshake_timeout = limits.handshake_time;
  timeout.idle_timeout = limits.idle_time;
  // After half the idle time without traffic Beast pings the peer, so a browser that is silent but
  // alive stays connected.
  timeout.keep_alive_pings = true;
  stream_->ws.set_option(timeout);
}

WebSocket::~WebSocket() = default;

Socket::executor_type WebSocket::get_executor() { return stream_->ws.get_executor(); }

void WebSocket::async_write_text(std::string_view text, Transferred done) {
  // Sets the kind of the message begun next, and stays set.
  stream_->ws.text(true);
  stream_->ws.async_write(boost::asio::buffer(text.data(), text.size()), std::move(done));
}

void WebSocket::async_close(Done done) {
  stream_->ws.async_close(websocket::close_code::normal, std::move(done));
}

void WebSocket::cut() {
  boost::beast::error_code ignored;
  // No close frame is sent; the error code overload keeps close from throwing.
  stream_->ws.next_layer().close(ignored);
}

}  // namespace web_transport
