// A WebSocket's handshake, the heaviest of its operations to compile, in a
// file of its own.
#include "platform/screen/web_transport_stream.h"

namespace web_transport {

void WebSocket::async_accept(const Request& request, Done done) {
  stream_->ws.async_accept(request, std::move(done));
}

}  // namespace web_transport
