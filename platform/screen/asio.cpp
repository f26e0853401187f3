// Boost.Asio compiled once, beside Boost.Beast (beast.cpp).

// Boost 1.74's Asio uses std::exchange without including it.
#include <utility>

#include <boost/asio/impl/src.hpp>
