// Boost.Beast compiled once, and Boost.Asio beside it (asio.cpp), for every
// target that speaks HTTP or WebSocket (the web back-end, the many-user
// server and their tests): their sources include only the headers, and the
// definitions of the beast target's interface tell the headers to leave the
// rest here. Two files, as one would take twice as long to compile.

// Boost 1.74's Asio uses std::exchange without including it.
#include <utility>

#include <boost/beast/src.hpp>
