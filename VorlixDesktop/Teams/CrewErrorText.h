#pragma once

#include <QString>

#include <exception>

// The sentence a failed daemon or relay call shows: a relay error's message,
// a daemon error's or transport failure's description, else the exception's
// own text.
namespace CrewErrorText {

QString describe(std::exception_ptr error);
// Whether the error is a relay refusal (its message is the relay's text).
bool isRelayError(std::exception_ptr error);

} // namespace CrewErrorText
