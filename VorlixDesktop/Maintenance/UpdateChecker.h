#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The app's update checker as its readers see it: the result of the last
// check. No check has run yet, so there is no result.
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
        bool operator==(const Result &) const = default;
    };

    // No default constructor: QML takes the app's instance from create().
    explicit UpdateChecker(QObject *parent);
    static UpdateChecker *create(QQmlEngine *engine, QJSEngine *);

    const Result &result() const { return m_result; }
    void setResult(const Result &result);
    Kind kind() const { return m_result.kind; }
    QString version() const { return m_result.version; }
    int build() const { return m_result.build; }
    QString dmgURL() const { return m_result.dmgURL; }
    QString message() const { return m_result.message; }

    // Checks the release catalog and publishes the outcome.
    Q_INVOKABLE void check();

signals:
    void resultChanged();

private:
    Result m_result;
};
