#pragma once

#include "TmuxSourceCandidate.h"
#include "TmuxSourceRowModel.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <optional>

class ControlPlaneClient;
class QJSEngine;
class QQmlEngine;

// Which tmux server the daemon mirrors, as the app sees it: the current
// source and the candidates the daemon offers ("tmux-source-list"), and the
// switch ("tmux-source-set"). The daemon holds the choice; this reflects it
// and says in one sentence why a refresh or a switch did not go through.
class LiveTmuxSourceSettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString currentSource READ currentSource NOTIFY currentSourceChanged)
    Q_PROPERTY(TmuxSourceRowModel *rows READ rows CONSTANT)
    Q_PROPERTY(bool isRefreshing READ isRefreshing NOTIFY isRefreshingChanged)
    Q_PROPERTY(bool isSwitching READ isSwitching NOTIFY isSwitchingChanged)
    // "" when the last refresh or switch went through.
    Q_PROPERTY(QString lastError READ lastErrorText NOTIFY lastErrorChanged)
public:
    explicit LiveTmuxSourceSettings(ControlPlaneClient &client, QObject *parent = nullptr);
    static LiveTmuxSourceSettings *create(QQmlEngine *engine, QJSEngine *);

    QString currentSource() const { return m_currentSource; }
    const QList<TmuxSourceCandidate> &candidates() const { return m_candidates; }
    TmuxSourceRowModel *rows() { return &m_rows; }
    bool isRefreshing() const { return m_isRefreshing; }
    bool isSwitching() const { return m_isSwitching; }
    std::optional<QString> lastError() const;
    QString lastErrorText() const { return lastError().value_or(QString()); }

    QCoro::Task<> refresh();
    // True when the daemon took the switch (also when it fell back).
    QCoro::Task<bool> setSource(QString source);
    Q_INVOKABLE void refreshNow();
    Q_INVOKABLE void switchTo(const QString &source);

Q_SIGNALS:
    void currentSourceChanged();
    void isRefreshingChanged();
    void isSwitchingChanged();
    void lastErrorChanged();

private:
    struct Error {
        QString key;
        QVariantList values;
        QString verbatim;  // the daemon's own words
    };
    void setCurrentSource(const QString &source);
    void setCandidates(const QList<TmuxSourceCandidate> &candidates);
    void setRefreshing(bool refreshing);
    void setSwitching(bool switching);
    void setError(std::optional<Error> error);

    ControlPlaneClient &m_client;
    QString m_currentSource = QStringLiteral("vorlix");
    QList<TmuxSourceCandidate> m_candidates;
    TmuxSourceRowModel m_rows;
    bool m_isRefreshing = false;
    bool m_isSwitching = false;
    std::optional<Error> m_error;
};
