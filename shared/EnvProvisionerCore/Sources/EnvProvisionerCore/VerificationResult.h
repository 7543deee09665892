#pragma once

#include <QString>

// The verdict on downloaded installer bytes: the pinned script, or not. A
// mismatch carries the first 12 characters of both digests for the user's
// message (the pinned one whole when shorter).
struct VerificationResult {
    enum class Kind { mismatch, verified };
    Kind kind = Kind::mismatch;
    QString computedPrefix;
    QString pinnedPrefix;

    static VerificationResult verified() { return {Kind::verified, {}, {}}; }
    static VerificationResult mismatch(QString computed, QString pinned)
    {
        return {Kind::mismatch, std::move(computed), std::move(pinned)};
    }
    bool isVerified() const { return kind == Kind::verified; }
    bool operator==(const VerificationResult &) const = default;
};
