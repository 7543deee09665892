#pragma once

#include <cstddef>
#include <cstdint>

// Builds text into a caller's buffer from inside a signal handler: touches
// only the buffer and the stack, allocates nothing, takes no lock. Bytes
// beyond the capacity are dropped.
struct SignalSafeText {
    char *buffer;
    std::ptrdiff_t capacity;
    std::ptrdiff_t at = 0;

    void put(char c)
    {
        if (at < capacity)
            buffer[at++] = c;
    }
    void put(const char *text)
    {
        for (; text && *text; ++text)
            put(*text);
    }
    // In the given base (2 to 16), lower-case digits.
    void putUnsigned(uint64_t value, unsigned base = 10)
    {
        char digits[64];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[value % base];
            value /= base;
        } while (value != 0 && n < int(sizeof digits));
        while (n > 0)
            put(digits[--n]);
    }
    // Decimal, a minus sign first when negative (the most negative value too).
    void putSigned(int64_t value)
    {
        if (value < 0) {
            put('-');
            putUnsigned(uint64_t(0) - uint64_t(value));
        } else {
            putUnsigned(uint64_t(value));
        }
    }
};
