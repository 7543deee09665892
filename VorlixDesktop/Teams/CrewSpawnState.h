#pragma once

#include <Foundation/ActionOutcome.h>

#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Where a creation started from the page stands: idle, spawning, done with
// its success sentence, or failed with the sentence that says why, kept as
// the command's outcome and worded when shown.
class CrewSpawnState {
    Q_GADGET
    QML_VALUE_TYPE(crewSpawnState)
    // "idle", "spawning", "done", "failed".
    Q_PROPERTY(QString kind READ kindName)
    Q_PROPERTY(QString message READ message)
    // Why it failed (none unless failed), for the failure row.
    Q_PROPERTY(RelayFailure failure READ failure)
public:
    enum class Kind { Idle, Spawning, Done, Failed };

    CrewSpawnState() = default;
    static CrewSpawnState idle() { return CrewSpawnState(Kind::Idle, {}); }
    static CrewSpawnState spawning() { return CrewSpawnState(Kind::Spawning, {}); }
    static CrewSpawnState done(const ActionOutcome &outcome) { return CrewSpawnState(Kind::Done, outcome); }
    static CrewSpawnState failed(const ActionOutcome &outcome) { return CrewSpawnState(Kind::Failed, outcome); }
    // Failed with the app's own sentence.
    static CrewSpawnState failed(const QString &key) { return failed(ActionOutcome::failed(key)); }

    Kind kind() const { return m_kind; }
    QString kindName() const;
    const ActionOutcome &outcome() const { return m_outcome; }
    const RelayFailure &failure() const { return m_outcome.failure(); }
    // In the app's language now.
    QString message() const { return m_outcome.text(); }
    bool isSpawning() const { return m_kind == Kind::Spawning; }

    bool operator==(const CrewSpawnState &) const = default;

private:
    CrewSpawnState(Kind kind, ActionOutcome outcome) : m_kind(kind), m_outcome(std::move(outcome)) {}

    Kind m_kind = Kind::Idle;
    ActionOutcome m_outcome;
};

Q_DECLARE_METATYPE(CrewSpawnState)
