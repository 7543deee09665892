#pragma once

#include <QString>

#include <exception>

// The text a routing page shows for a failed relay call: a refused request
// explained by the relay error rules in the app language (its own message when
// no rule matches, "HTTP 404" for a bare 404); the description of any other
// failure (no connection, a reply that did not read).
namespace RoutingFailureText {

QString from(std::exception_ptr error);

} // namespace RoutingFailureText
