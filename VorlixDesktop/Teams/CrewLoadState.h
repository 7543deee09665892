#pragma once

#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Where the roster's load stands: not started, loading (only while no roster
// is shown), loaded with entries, loaded empty, or failed with the text the
// page shows.
class CrewLoadState {
    Q_GADGET
    QML_VALUE_TYPE(crewLoadState)
    // "idle", "loading", "loaded", "empty", "failed".
    Q_PROPERTY(QString kind READ kindName)
    Q_PROPERTY(QString message READ message)
public:
    enum class Kind { Idle, Loading, Loaded, Empty, Failed };

    CrewLoadState() = default;
    static CrewLoadState idle() { return CrewLoadState(Kind::Idle, {}); }
    static CrewLoadState loading() { return CrewLoadState(Kind::Loading, {}); }
    static CrewLoadState loaded() { return CrewLoadState(Kind::Loaded, {}); }
    static CrewLoadState empty() { return CrewLoadState(Kind::Empty, {}); }
    static CrewLoadState failed(const QString &message) { return CrewLoadState(Kind::Failed, message); }

    Kind kind() const { return m_kind; }
    QString kindName() const;
    const QString &message() const { return m_message; }

    bool operator==(const CrewLoadState &) const = default;

private:
    CrewLoadState(Kind kind, QString message) : m_kind(kind), m_message(std::move(message)) {}

    Kind m_kind = Kind::Idle;
    QString m_message;
};

Q_DECLARE_METATYPE(CrewLoadState)
