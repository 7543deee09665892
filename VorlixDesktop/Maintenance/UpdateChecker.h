#pragma once

#include <UpdateCheckerCore/UpdateResult.h>

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <cstdint>
#include <optional>

class QJSEngine;
class QQmlEngine;
class RelaySettings;

// Tells whether a newer stable build is published in the relay's release
// catalogue, or whether an installed update waits for a restart. The app makes
// one for its whole run; the first check starts with the app, later ones when
// the user asks ("Check for Updates"). Nothing checks on a timer.
class UpdateChecker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(Kind kind READ kind NOTIFY resultChanged)
    // UpdateAvailable: the offered version and build, and its download page.
    Q_PROPERTY(QString version READ version NOTIFY resultChanged)
    // UpdateAvailable and UpToDate: the build number.
    Q_PROPERTY(int build READ build NOTIFY resultChanged)
    Q_PROPERTY(QString dmgURL READ dmgURL NOTIFY resultChanged)
    // Failed: the reason, possibly empty.
    Q_PROPERTY(QString message READ message NOTIFY resultChanged)

public:
    enum class Kind { None, Checking, UpdateAvailable, UpToDate, Failed, PendingRestart };
    Q_ENUM(Kind)

    struct Result {
        Kind kind = Kind::None;
        QString version;
        int build = 0;
        QString dmgURL;
        QString message;

        static Result none() { return {}; }
        static Result checking() { return {Kind::Checking, {}, 0, {}, {}}; }
        static Result updateAvailable(const QString &version, int build, const QString &dmgURL)
        {
            return {Kind::UpdateAvailable, version, build, dmgURL, {}};
        }
        static Result upToDate(int build) { return {Kind::UpToDate, {}, build, {}, {}}; }
        static Result failed(const QString &message) { return {Kind::Failed, {}, 0, {}, message}; }
        static Result pendingRestart() { return {Kind::PendingRestart, {}, 0, {}, {}}; }
        static Result from(const UpdateResult &verdict);
        bool operator==(const Result &) const = default;
    };

    // `relay`: where the catalogue lies (the default relay's host without one).
    explicit UpdateChecker(const RelaySettings *relay, QObject *parent = nullptr);
    static UpdateChecker *create(QQmlEngine *engine, QJSEngine *);

    const Result &result() const { return m_result; }
    void setResult(const Result &result);
    Kind kind() const { return m_result.kind; }
    QString version() const { return m_result.version; }
    int build() const { return m_result.build; }
    QString dmgURL() const { return m_result.dmgURL; }
    QString message() const { return m_result.message; }

    // Starts one check of the catalogue; its outcome arrives in the result.
    Q_INVOKABLE void check();
    // One check, finished when its outcome is published.
    QCoro::Task<> checkNow();

    // This app's build number: the build record at the end of the file it
    // runs from ($APPIMAGE, else its executable) when there is one, else the
    // number it was built with ("0" and anything not a decimal number: 0).
    // Read once per process.
    static int64_t ownBuild();
    // The host handed to the catalogue's rules: the relay's origin with its
    // scheme and port; none without a relay.
    std::optional<QString> catalogHost() const;
    // VORLIX_UPDATE_URL_OVERRIDE as it stands when set (even empty), else the
    // relay's catalogue address.
    QString catalogAddress() const;

Q_SIGNALS:
    void resultChanged();

private:
    const RelaySettings *m_relay;
    QNetworkAccessManager m_network;
    Result m_result;
};
