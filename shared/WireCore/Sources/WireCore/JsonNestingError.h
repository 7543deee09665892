#pragma once

#include <stdexcept>

// JSON from outside that nests deeper than the readers of whole values follow
// (arrays and objects inside each other): refused with this error instead of
// read by a recursion that could exhaust the stack.
class JsonNestingError : public std::runtime_error {
public:
    // Containers inside containers allowed; one more is refused.
    static constexpr int maxDepth = 256;

    JsonNestingError() : std::runtime_error("JSON nested deeper than 256 levels") {}
};
