#pragma once

#include <QHashFunctions>
#include <QString>

// The key of one decision card wherever the Inbox keeps state per card: its
// thread's slug and its message id. 0 and -0 are the same id.
struct InboxDecisionRef {
    QString slug;
    double messageID = 0;

    bool operator==(const InboxDecisionRef &other) const
    {
        return slug == other.slug && messageID == other.messageID;
    }
};

size_t qHash(const InboxDecisionRef &ref, size_t seed = 0);
