// A WebSocket's messages read.
#include "platform/screen/web_transport_stream.h"

namespace web_transport {

// Beast appends to the buffer, so a caller consumes one message before it reads the next.
void WebSocket::async_read(boost::beast::flat_buffer& buffer, Transferred done) {
  stream_->ws.async_read(buffer, std::move(done));
}

bool WebSocket::got_text() const { return stream_->ws.got_text(); }

}  // namespace web_transport
