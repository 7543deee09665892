#pragma once

#include "ActiveTimeChartModel.h"
#include "ActivityStatistics.h"
#include "ActivitySummary.h"
#include "AgentMixModel.h"

#include <Foundation/LoadState.h>

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <chrono>

class ProcessRunner;

// The Activity page's store: runs the daemon's tool ("activity summary") off
// the GUI thread, with a time limit and both outputs drained, one run at a
// time (a load while one runs waits for that run), and publishes where the
// load stands and the report of the last summary read. A failed load keeps
// the last good summary. The page owns it.
class ActivityStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made for its page by TaskBoardPages")
    // Unavailable: no tool installed, or a tool without the activity command.
    Q_PROPERTY(LoadState loadState READ loadState NOTIFY loadStateChanged)
    // Unavailable because the tool is older than the activity command.
    Q_PROPERTY(bool commandUnavailable READ commandUnavailable NOTIFY loadStateChanged)
    Q_PROPERTY(bool recordingEnabled READ recordingEnabled NOTIFY summaryChanged)
    Q_PROPERTY(bool isEmptyOfActivity READ isEmptyOfActivity NOTIFY summaryChanged)
    Q_PROPERTY(QString todayValue READ todayValue NOTIFY summaryChanged)
    Q_PROPERTY(QString todaySubtitle READ todaySubtitle NOTIFY summaryChanged)
    Q_PROPERTY(QString weekValue READ weekValue NOTIFY summaryChanged)
    Q_PROPERTY(QString weekSubtitle READ weekSubtitle NOTIFY summaryChanged)
    Q_PROPERTY(QString panesValue READ panesValue NOTIFY summaryChanged)
    Q_PROPERTY(QString crewSpawnsValue READ crewSpawnsValue NOTIFY summaryChanged)
    Q_PROPERTY(QString uptimeValue READ uptimeValue NOTIFY summaryChanged)
    // The week's most used feature key as the summary gives it; "" for none.
    Q_PROPERTY(QString topFeature READ topFeature NOTIFY summaryChanged)
    Q_PROPERTY(AgentMixModel *agentMix READ agentMix CONSTANT)
    Q_PROPERTY(ActiveTimeChartModel *chart READ chart CONSTANT)
public:
    // A run of the tool may take this long before it is ended.
    static constexpr std::chrono::milliseconds toolTimeLimit{20000};

    // `toolPath`: a fixed tool (tests); empty means the home folder's tool,
    // looked up at each load.
    explicit ActivityStore(ProcessRunner &runner, QString toolPath = {}, QObject *parent = nullptr,
                           std::chrono::milliseconds timeLimit = toolTimeLimit);

    const LoadState &loadState() const { return m_loadState; }
    bool commandUnavailable() const;
    const ActivitySummary &summary() const { return m_summary; }
    const ActivityStatistics &statistics() const { return m_statistics; }
    bool recordingEnabled() const { return m_summary.recordingEnabled; }
    bool isEmptyOfActivity() const { return m_summary.isEmptyOfActivity(); }
    QString todayValue() const;
    QString todaySubtitle() const;
    QString weekValue() const;
    QString weekSubtitle() const;
    QString panesValue() const;
    QString crewSpawnsValue() const;
    QString uptimeValue() const;
    QString topFeature() const;
    // A recorded feature's name in the language shown.
    static QString featureName(const QString &feature);
    AgentMixModel *agentMix() const { return m_agentMix; }
    ActiveTimeChartModel *chart() const { return m_chart; }
    bool isRunning() const { return m_running; }

    // Returns at once; the outcome arrives through `loadState` and the report.
    Q_INVOKABLE void load();

Q_SIGNALS:
    void loadStateChanged();
    void summaryChanged();

private:
    QCoro::Task<> run(QString tool);
    void setLoadState(const LoadState &state);
    void setSummary(const ActivitySummary &summary);

    ProcessRunner &m_runner;
    QString m_toolPath;
    std::chrono::milliseconds m_timeLimit;
    LoadState m_loadState;
    ActivitySummary m_summary;
    ActivityStatistics m_statistics;
    AgentMixModel *m_agentMix = nullptr;
    ActiveTimeChartModel *m_chart = nullptr;
    bool m_running = false;
};
