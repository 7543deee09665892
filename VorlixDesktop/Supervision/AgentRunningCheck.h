#pragma once

#include <QString>
#include <QVariantList>

// Whether an agent runs in tmux, as the readiness check found out: its answer,
// or why it could not find out (tmux would not start, did not answer within
// its time limit, or refused) — never a silent "no". The reason is a text key
// with its values, put into words on the GUI thread.
struct AgentRunningCheck {
    bool running = false;
    QString problemKey;  // empty when the check got an answer
    QVariantList problemValues;

    static AgentRunningCheck answered(bool running) { return {running, {}, {}}; }
    static AgentRunningCheck failed(const QString &key, const QVariantList &values) { return {false, key, values}; }
    bool checked() const { return problemKey.isEmpty(); }
    bool operator==(const AgentRunningCheck &) const = default;
};
