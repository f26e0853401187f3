// The stream behind transport::WebSocket, for the files that compile its
// operations (web_transport_accept.cpp, web_transport_frames.cpp).
#pragma once

#include "platform/screen/web_transport.h"

#include <boost/beast/websocket/stream.hpp>

namespace web_transport {

struct WebSocket::Stream {
  explicit Stream(Socket socket) : ws(std::move(socket)) {}
  boost::beast::websocket::stream<Socket> ws;
};

}  // namespace web_transport
