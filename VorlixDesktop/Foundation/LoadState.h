#pragma once

#include "RelayFailure.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// Where a page's load stands, one vocabulary for every page: not started,
// being read, read with something to show, read empty, unavailable (nothing to
// ask: signed out, no computer, a tool missing) or failed. A notice is kept as
// a text key plus its values and a failure as its RelayFailure, both worded
// when shown, so a state already on screen follows a language switch.
// UiKit's LoadStateView draws the loading, empty, unavailable and failed rows.
class LoadState {
    Q_GADGET
    QML_VALUE_TYPE(loadState)
    Q_PROPERTY(Kind kind READ kind)
    Q_PROPERTY(RelayFailure failure READ failure)
    // The failure's or the notice's text in the app's language now ("" for none).
    Q_PROPERTY(QString text READ text)
    Q_PROPERTY(bool isIdle READ isIdle)
    Q_PROPERTY(bool isBusy READ isBusy)
    Q_PROPERTY(bool isLoading READ isLoading)
    Q_PROPERTY(bool isLoaded READ isLoaded)
    Q_PROPERTY(bool isEmpty READ isEmpty)
    Q_PROPERTY(bool isUnavailable READ isUnavailable)
    Q_PROPERTY(bool isFailed READ isFailed)
public:
    enum class Kind { Idle, Loading, Loaded, Empty, Unavailable, Failed };
    Q_ENUM(Kind)

    LoadState() = default;
    static LoadState idle() { return LoadState(Kind::Idle); }
    static LoadState loading() { return LoadState(Kind::Loading); }
    static LoadState loaded() { return LoadState(Kind::Loaded); }
    static LoadState empty(const QString &key = {}, const QVariantList &values = {});
    // Loaded for at least one item, else empty.
    static LoadState forCount(qsizetype count) { return count > 0 ? loaded() : empty(); }
    static LoadState unavailable(const QString &key = {}, const QVariantList &values = {});
    static LoadState failed(const RelayFailure &failure);
    // The app's own failure: a text key and its values.
    static LoadState failed(const QString &key, const QVariantList &values = {});
    // A failure in another program's own words (a tool's error output), shown as they stand.
    static LoadState failedSaying(const QString &words);

    Kind kind() const { return m_kind; }
    bool isIdle() const { return m_kind == Kind::Idle; }
    bool isLoading() const { return m_kind == Kind::Loading; }
    // Idle or loading: the loading row shows.
    bool isBusy() const { return isIdle() || isLoading(); }
    bool isLoaded() const { return m_kind == Kind::Loaded; }
    bool isEmpty() const { return m_kind == Kind::Empty; }
    bool isUnavailable() const { return m_kind == Kind::Unavailable; }
    bool isFailed() const { return m_kind == Kind::Failed; }

    // None unless failed.
    const RelayFailure &failure() const { return m_failure; }
    const QString &noticeKey() const { return m_key; }
    const QVariantList &noticeValues() const { return m_values; }
    QString text() const;

    bool operator==(const LoadState &) const = default;

private:
    explicit LoadState(Kind kind) : m_kind(kind) {}

    Kind m_kind = Kind::Idle;
    RelayFailure m_failure;
    QString m_key;
    QVariantList m_values;
};

Q_DECLARE_METATYPE(LoadState)
