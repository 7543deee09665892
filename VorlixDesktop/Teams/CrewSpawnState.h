#pragma once

#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Where a creation started from the page stands: idle, spawning, done with
// its success sentence, or failed with the sentence that says why.
class CrewSpawnState {
    Q_GADGET
    QML_VALUE_TYPE(crewSpawnState)
    // "idle", "spawning", "done", "failed".
    Q_PROPERTY(QString kind READ kindName)
    Q_PROPERTY(QString message READ message)
public:
    enum class Kind { Idle, Spawning, Done, Failed };

    CrewSpawnState() = default;
    static CrewSpawnState idle() { return CrewSpawnState(Kind::Idle, {}); }
    static CrewSpawnState spawning() { return CrewSpawnState(Kind::Spawning, {}); }
    static CrewSpawnState done(const QString &message) { return CrewSpawnState(Kind::Done, message); }
    static CrewSpawnState failed(const QString &message) { return CrewSpawnState(Kind::Failed, message); }

    Kind kind() const { return m_kind; }
    QString kindName() const;
    const QString &message() const { return m_message; }
    bool isSpawning() const { return m_kind == Kind::Spawning; }

    bool operator==(const CrewSpawnState &) const = default;

private:
    CrewSpawnState(Kind kind, QString message) : m_kind(kind), m_message(std::move(message)) {}

    Kind m_kind = Kind::Idle;
    QString m_message;
};

Q_DECLARE_METATYPE(CrewSpawnState)
