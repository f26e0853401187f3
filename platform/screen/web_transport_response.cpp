// A response written.
#include "platform/screen/web_transport.h"

#include <boost/beast/http/write.hpp>

namespace web_transport {

// May take several writes to the socket, so no other may start before done.
void async_write(HttpStream& stream, const Response& response, Transferred done) {
  boost::beast::http::async_write(stream, response, std::move(done));
}

}  // namespace web_transport
