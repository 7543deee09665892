#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Suppresses a key press the system delivered twice: the same bytes emitted
// again within half the system key-repeat interval (kept between 8 and 20 ms)
// with no key release in between count as one press. A key typed again is
// always released first, so presses separated by a release all go out however
// fast they come (an auto-typer, a password manager). Shared by raw keys
// ("rawEncoder") and input-method commits ("domComposition"), so a commit
// equal to the key just sent is one press. An auto-repeat is never
// suppressed here, but it becomes the last emission.
class DuplicateKeyPressFilter {
public:
    struct LastEmission {
        QByteArray bytes;
        double atMs = 0;
        QString sender;
        bool wasOSRepeat = false;
        bool releasedSince = false;  // a key release was seen after it
    };

    explicit DuplicateKeyPressFilter(double systemRepeatIntervalMs) : m_thresholdMs(thresholdFor(systemRepeatIntervalMs)) {}

    // Half the interval, at least 8 ms and at most 20 ms.
    static double thresholdFor(double systemRepeatIntervalMs);

    // The gap to the previous emission when `bytes` repeat it too soon without
    // a release between (the filter stays as it was); none when they pass and
    // become the last emission.
    std::optional<double> admit(const QByteArray &bytes, double atMs, const QString &sender, bool isOSRepeat);
    // A key was released: the next emission is a new press.
    void noteRelease();

    const std::optional<LastEmission> &last() const { return m_last; }
    double thresholdMs() const { return m_thresholdMs; }

private:
    std::optional<LastEmission> m_last;
    double m_thresholdMs;
};
