#pragma once

#include "RelayFailure.h"

#include <exception>

// An error of the app's own that knows how the user is told of it (a sign-in
// in the browser that failed or was cancelled): RelayFailure::from takes its
// failure as it is.
class WordedError : public std::exception {
public:
    virtual RelayFailure failure() const = 0;
};
