// A request read, with a body or with none.
#include "platform/screen/web_transport.h"

#include <boost/beast/http/read.hpp>

namespace web_transport {

namespace http = boost::beast::http;

// Bytes that arrive beyond the request stay in the buffer, for the next read on this connection.
void async_read(HttpStream& stream, boost::beast::flat_buffer& buffer,
                http::request_parser<http::string_body>& parser, Transferred done) {
  http::async_read(stream, buffer, parser, std::move(done));
}

// With empty_body, a request that does carry a body ends in an error.
void async_read(HttpStream& stream, boost::beast::flat_buffer& buffer,
                http::request_parser<http::empty_body>& parser, Transferred done) {
  http::async_read(stream, buffer, parser, std::move(done));
}

}  // namespace web_transport
