#pragma once

#include "StorageBreakdown.h"
#include "StorageToolRun.h"

#include <Foundation/ActionOutcome.h>
#include <Foundation/LoadState.h>

#include <QCoro/QCoroTask>

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

class ProcessRunner;
class QJSEngine;
class QQmlEngine;

// What the home folder holds and freeing space in it, all through the daemon's
// tool ("bin/vorlix" in the home folder): a scan ("clean --json --progress")
// whose progress shows while it runs, then its breakdown; a cache clear
// ("clean") and a deep clean ("clean --deep --yes"), each followed, when it
// succeeds, by a quiet new scan that keeps the breakdown on screen. One tool
// run at a time: a scan and a clean-up never overlap. The deep clean is
// refused in an isolated instance. A scan is ended after `scanLimit`; a
// clean-up only when it prints nothing for `cleanIdleLimit` (it reports every
// removal) or passes `cleanCeiling`, so a long deletion that is progressing
// is never cut halfway by a fixed limit. Every run goes through the app's
// process runner, which reads the tool's output off this thread and within
// its caps (a tool that prints without end is stopped with a clear message);
// only the latest progress comes here. Failures are texts in the state.
// One instance for the app's run; main thread.
class StorageManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Its enums share value names (Idle, Failed): QML names them by enum.
    Q_CLASSINFO("RegisterEnumClassesUnscoped", "false")
    Q_PROPERTY(LoadState loadState READ loadState NOTIFY loadStateChanged)
    Q_PROPERTY(ClearState clearState READ clearState NOTIFY clearStateChanged)
    Q_PROPERTY(ClearKind clearKind READ clearKind NOTIFY clearStateChanged)
    // The last clean-up's result, worded when shown (none while one runs or once dismissed).
    Q_PROPERTY(ActionOutcome clearOutcome READ clearOutcome NOTIFY clearStateChanged)
    Q_PROPERTY(QDateTime scanStartedAt READ scanStartedAt NOTIFY scanProgressChanged)
    Q_PROPERTY(QString scanCurrentItem READ scanCurrentItemText NOTIFY scanProgressChanged)
    Q_PROPERTY(QDateTime lastScanCompletedAt READ lastScanCompletedAt NOTIFY lastScanCompletedAtChanged)
    // A tool run is under way (a scan, a clean-up or the scan after it).
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
public:
    enum class ClearKind { Cache, Deep };
    Q_ENUM(ClearKind)
    enum class ClearState { Idle, Running, Done, Failed };
    Q_ENUM(ClearState)

    using ScannedCategory = StorageToolOutput::Category;
    struct Options {
        std::chrono::milliseconds scanLimit{std::chrono::seconds(120)};
        std::chrono::milliseconds cleanIdleLimit{std::chrono::seconds(120)};
        std::chrono::milliseconds cleanCeiling{std::chrono::minutes(30)};
        // What the tool may print in one run, and the longest line.
        qsizetype outputCap = StorageToolRun::Limits().outputCap;
        qsizetype lineCap = StorageToolRun::Limits().lineCap;
    };

    // No default constructor: QML takes the app's instance from create().
    explicit StorageManager(ProcessRunner &runner, QObject *parent) : StorageManager(runner, Options(), parent) {}
    StorageManager(ProcessRunner &runner, Options options, QObject *parent);
    // A run still going is stopped.
    ~StorageManager() override;
    static StorageManager *create(QQmlEngine *engine, QJSEngine *);

    const LoadState &loadState() const { return m_loadState; }
    // The breakdown of the last scan (Loaded only).
    const std::optional<StorageBreakdown> &breakdown() const { return m_breakdown; }
    // Running, else what the kept outcome says (Idle when there is none).
    ClearState clearState() const;
    ClearKind clearKind() const { return m_clearKind; }
    const ActionOutcome &clearOutcome() const { return m_clearOutcome; }
    QDateTime scanStartedAt() const { return m_scanStartedAt; }
    const std::optional<QString> &scanCurrentItem() const { return m_scanCurrentItem; }
    QString scanCurrentItemText() const { return m_scanCurrentItem.value_or(QString()); }
    // The categories the running scan has measured, in arrival order, one per name.
    const QList<ScannedCategory> &scanCompleted() const { return m_scanCompleted; }
    QDateTime lastScanCompletedAt() const { return m_lastScanCompletedAt; }
    bool busy() const { return m_busy; }
    // Where the daemon's tool is: "bin/vorlix" in the home folder of this moment.
    static QString toolPath();

    // Each returns at once; nothing starts while another tool run is under way.
    Q_INVOKABLE void startScan();
    Q_INVOKABLE void clearCache();
    Q_INVOKABLE void deepClean();
    // The user dismissed the result of the last clean-up.
    Q_INVOKABLE void dismissResult();

Q_SIGNALS:
    void loadStateChanged();
    void clearStateChanged();
    void scanProgressChanged();
    void lastScanCompletedAtChanged();
    void busyChanged();

private:
    QCoro::Task<> scan();
    QCoro::Task<> refresh();
    QCoro::Task<> clean(ClearKind kind, QStringList arguments);
    StorageToolRun::Limits limits(std::chrono::milliseconds idle, std::chrono::milliseconds total) const;
    // The message for a run a limit or a cap ended.
    // Why a run was ended: a text key and its values.
    std::pair<QString, QVariantList> endedNotice(StorageToolRun::Limit limit) const;
    void showProgress(const StorageToolOutput::Progress &progress);
    void clearScanProgress();
    void setLoad(const LoadState &state, std::optional<StorageBreakdown> breakdown = {});
    void setClear(bool running, ClearKind kind, const ActionOutcome &outcome = {});
    void setBusy(bool busy);

    ProcessRunner &m_runner;
    Options m_options;
    std::shared_ptr<std::atomic_bool> m_stop = std::make_shared<std::atomic_bool>(false);
    LoadState m_loadState;
    std::optional<StorageBreakdown> m_breakdown;
    bool m_clearRunning = false;
    ClearKind m_clearKind = ClearKind::Cache;
    ActionOutcome m_clearOutcome;
    QDateTime m_scanStartedAt;
    std::optional<QString> m_scanCurrentItem;
    QList<ScannedCategory> m_scanCompleted;
    QDateTime m_lastScanCompletedAt;
    bool m_busy = false;
};
