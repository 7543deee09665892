#pragma once

#include <Account/RelayFailure.h>

#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Where the roster's load stands: not started, loading (only while no roster
// is shown), loaded with entries, loaded empty, or failed with the text the
// page shows (kept whole, worded when shown).
class CrewLoadState {
    Q_GADGET
    QML_VALUE_TYPE(crewLoadState)
    // "idle", "loading", "loaded", "empty", "failed".
    Q_PROPERTY(QString kind READ kindName)
    Q_PROPERTY(RelayFailure failure READ failure)
public:
    enum class Kind { Idle, Loading, Loaded, Empty, Failed };

    CrewLoadState() = default;
    static CrewLoadState idle() { return CrewLoadState(Kind::Idle, {}); }
    static CrewLoadState loading() { return CrewLoadState(Kind::Loading, {}); }
    static CrewLoadState loaded() { return CrewLoadState(Kind::Loaded, {}); }
    static CrewLoadState empty() { return CrewLoadState(Kind::Empty, {}); }
    static CrewLoadState failed(const RelayFailure &failure) { return CrewLoadState(Kind::Failed, failure); }

    Kind kind() const { return m_kind; }
    QString kindName() const;
    const RelayFailure &failure() const { return m_failure; }

    bool operator==(const CrewLoadState &) const = default;

private:
    CrewLoadState(Kind kind, RelayFailure failure) : m_kind(kind), m_failure(std::move(failure)) {}

    Kind m_kind = Kind::Idle;
    RelayFailure m_failure;
};

Q_DECLARE_METATYPE(CrewLoadState)
