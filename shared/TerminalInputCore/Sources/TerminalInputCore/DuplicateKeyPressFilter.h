#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Suppresses an accidental double press: the same bytes emitted again within
// half the system key-repeat interval (kept between 8 and 20 ms) count as one
// press. Shared by raw keys ("rawEncoder") and input-method commits
// ("domComposition"), so a commit equal to the key just sent is one press.
// An auto-repeat is never suppressed here, but it becomes the last emission.
class DuplicateKeyPressFilter {
public:
    struct LastEmission {
        QByteArray bytes;
        double atMs = 0;
        QString sender;
        bool wasOSRepeat = false;
    };

    explicit DuplicateKeyPressFilter(double systemRepeatIntervalMs) : m_thresholdMs(thresholdFor(systemRepeatIntervalMs)) {}

    // Half the interval, at least 8 ms and at most 20 ms.
    static double thresholdFor(double systemRepeatIntervalMs);

    // The gap to the previous emission when `bytes` repeat it too soon (the
    // filter stays as it was); none when they pass and become the last emission.
    std::optional<double> admit(const QByteArray &bytes, double atMs, const QString &sender, bool isOSRepeat);

    const std::optional<LastEmission> &last() const { return m_last; }
    double thresholdMs() const { return m_thresholdMs; }

private:
    std::optional<LastEmission> m_last;
    double m_thresholdMs;
};
