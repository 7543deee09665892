#pragma once

#include "TmuxSourceCandidate.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class ControlPlaneClient;

// The app's live view of which tmux server the daemon mirrors: it asks the
// daemon for the current source and the candidates ("tmux-source-list") and
// asks it to switch ("tmux-source-set"). The daemon applies the choice; this
// object reflects it and words failures in one sentence. One instance for the
// app; readers follow `currentSourceChanged`. GUI thread only.
class LiveTmuxSourceSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString currentSource READ currentSource NOTIFY currentSourceChanged)
    Q_PROPERTY(bool isRefreshing READ isRefreshing NOTIFY isRefreshingChanged)
    Q_PROPERTY(bool isSwitching READ isSwitching NOTIFY isSwitchingChanged)
    Q_PROPERTY(QString lastError READ lastErrorText NOTIFY lastErrorChanged)
public:
    explicit LiveTmuxSourceSettings(ControlPlaneClient &client, QObject *parent = nullptr);

    QString currentSource() const { return m_currentSource; }
    const QList<TmuxSourceCandidate> &candidates() const { return m_candidates; }
    bool isRefreshing() const { return m_isRefreshing; }
    bool isSwitching() const { return m_isSwitching; }
    const std::optional<QString> &lastError() const { return m_lastError; }
    QString lastErrorText() const { return m_lastError.value_or(QString()); }

    // Reloads the current source and the candidates from the daemon.
    QCoro::Task<void> refresh();
    // Asks the daemon to switch; true when it accepted (also when it fell back).
    QCoro::Task<bool> setSource(QString source);

Q_SIGNALS:
    void currentSourceChanged();
    void candidatesChanged();
    void isRefreshingChanged();
    void isSwitchingChanged();
    void lastErrorChanged();

private:
    void setCurrentSource(const QString &source);
    void setRefreshing(bool refreshing);
    void setSwitching(bool switching);
    void setLastError(std::optional<QString> error);

    ControlPlaneClient &m_client;
    QString m_currentSource = QStringLiteral("vorlix");
    QList<TmuxSourceCandidate> m_candidates;
    bool m_isRefreshing = false;
    bool m_isSwitching = false;
    std::optional<QString> m_lastError;
};
