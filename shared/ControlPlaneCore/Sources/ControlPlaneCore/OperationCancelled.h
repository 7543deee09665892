#pragma once

#include <exception>

// The caller cancelled the operation (through its CancellationToken).
class OperationCancelled : public std::exception {
public:
    const char *what() const noexcept override { return "cancelled"; }
};
