#pragma once

#include "EnrollmentWireResult.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QString>

#include <optional>

// Recent "pending" enrolment answers per relay and device, so callers that
// allow it reuse one instead of asking again too soon. The window grows with
// each pending answer in a row: 30 s, 60, 120, 240, 480, then 600 s.
class EnrollmentPendingBackoff {
public:
    struct Entry {
        EnrollmentWireResult result;
        QDateTime at;
        int streak = 0;
    };

    static EnrollmentPendingBackoff &shared();

    // min(30 × 2^max(streak − 1, 0), 600) seconds.
    static double window(int streak);

    std::optional<EnrollmentWireResult> recent(const QString &key, const QDateTime &now) const;
    void record(const QString &key, const EnrollmentWireResult &result, const QDateTime &now);
    void reset();

    std::optional<Entry> entry(const QString &key) const;
    bool isEmpty() const;

private:
    mutable QMutex m_lock;
    QHash<QString, Entry> m_entries;
};
