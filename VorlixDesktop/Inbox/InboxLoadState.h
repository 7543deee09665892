#pragma once

#include <Account/RelayFailure.h>

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The load state of one Inbox list: never read, being read, read with at
// least one item, read empty, or failed with the failure to show (worded
// when read, in the language of the moment).
class InboxLoadState {
    Q_GADGET
    QML_VALUE_TYPE(inboxLoadState)
    Q_PROPERTY(Kind kind READ kind)
    Q_PROPERTY(QString message READ message)
    Q_PROPERTY(bool isBusy READ isBusy)
    Q_PROPERTY(bool isLoaded READ isLoaded)
    Q_PROPERTY(bool isEmpty READ isEmpty)
    Q_PROPERTY(bool isFailed READ isFailed)
public:
    enum class Kind { Failed, Idle, Loading, Loaded, Empty };
    Q_ENUM(Kind)

    InboxLoadState() = default;
    static InboxLoadState idle() { return InboxLoadState(Kind::Idle, {}); }
    static InboxLoadState loading() { return InboxLoadState(Kind::Loading, {}); }
    static InboxLoadState loaded() { return InboxLoadState(Kind::Loaded, {}); }
    static InboxLoadState empty() { return InboxLoadState(Kind::Empty, {}); }
    static InboxLoadState failed(const RelayFailure &failure) { return InboxLoadState(Kind::Failed, failure); }
    // Loaded for at least one item, else empty.
    static InboxLoadState forCount(qsizetype count) { return count > 0 ? loaded() : empty(); }

    Kind kind() const { return m_kind; }
    QString message() const { return m_failure.text(); }
    const RelayFailure &failure() const { return m_failure; }
    // Idle or loading: the views show the loading row.
    bool isBusy() const { return m_kind == Kind::Idle || m_kind == Kind::Loading; }
    bool isLoaded() const { return m_kind == Kind::Loaded; }
    bool isEmpty() const { return m_kind == Kind::Empty; }
    bool isFailed() const { return m_kind == Kind::Failed; }

    bool operator==(const InboxLoadState &) const = default;

private:
    InboxLoadState(Kind kind, RelayFailure failure) : m_kind(kind), m_failure(std::move(failure)) {}

    Kind m_kind = Kind::Idle;
    RelayFailure m_failure;
};

Q_DECLARE_METATYPE(InboxLoadState)
