#pragma once

#include <QCoro/QCoroTask>

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <UpdateCheckerCore/InstallReport.h>

#include <atomic>

#include <cstdint>
#include <memory>
#include <optional>

class ProcessRunner;
class QJSEngine;
class QQmlEngine;
class UpdateChecker;

// Installs an offered update through the daemon's tool (`bin/vorlix update` in
// the tool's home), which downloads and replaces the app and the daemon. Its
// output lines become the progress text and fraction; its exit and the
// restart marker it writes decide the outcome. Only the marker makes a
// pending restart: an installation past its usual time shows as still
// installing while the tool runs, a tool that exits without the marker has
// failed, and a tool that hangs is stopped. One tool runs at a time: reset()
// leaves a running installation alone. The tool runs through the app's
// process runner, which reads its output off this thread: only the latest
// progress comes here, and of its output the last lines are kept.
class UpdateInstaller : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(Kind kind READ kind NOTIFY stateChanged)
    // Installing: the step under way, possibly empty.
    Q_PROPERTY(QString progress READ progress NOTIFY stateChanged)
    // Failed: the installer's output.
    Q_PROPERTY(QString output READ output NOTIFY stateChanged)
    // From 0 to 1 while known.
    Q_PROPERTY(bool hasProgressFraction READ hasProgressFraction NOTIFY progressFractionChanged)
    Q_PROPERTY(double progressFraction READ progressFractionValue NOTIFY progressFractionChanged)
    Q_PROPERTY(bool isPermsError READ isPermsError NOTIFY stateChanged)

public:
    enum class Kind { Idle, Installing, Failed, UpToDate, PendingRestart };
    Q_ENUM(Kind)

    // What is shown is worded when shown: a string-table key and its values,
    // or, for a tool that reports no codes, its own words.
    struct State {
        Kind kind = Kind::Idle;
        QString progress;
        QString output;
        QString key;
        QVariantList values;

        static State idle() { return {}; }
        static State installing(const QString &progress) { return {Kind::Installing, progress, {}, {}, {}}; }
        static State installingStep(const QString &key, const QVariantList &values = {})
        {
            return {Kind::Installing, {}, {}, key, values};
        }
        static State failed(const QString &output) { return {Kind::Failed, {}, output, {}, {}}; }
        static State failedWith(const QString &key, const QVariantList &values = {})
        {
            return {Kind::Failed, {}, {}, key, values};
        }
        static State upToDate() { return {Kind::UpToDate, {}, {}, {}, {}}; }
        static State pendingRestart() { return {Kind::PendingRestart, {}, {}, {}, {}}; }
        bool operator==(const State &) const = default;
    };

    // The watchdog's times, in seconds, and how often it looks.
    struct Limits {
        double usualSeconds;
        double hangSeconds;
        int pollMs;
        static Limits standard();
    };

    // The most of the tool's output kept: its last lines, each cut to a length.
    static constexpr qsizetype keptLines = 100;
    static constexpr qsizetype keptLineLength = 4096;

    // No default constructor: QML takes the app's instance from create().
    UpdateInstaller(ProcessRunner &runner, QObject *parent);
    static UpdateInstaller *create(QQmlEngine *engine, QJSEngine *);

    const State &state() const { return m_state; }
    Kind kind() const { return m_state.kind; }
    QString progress() const;
    QString output() const;
    std::optional<double> progressFraction() const { return m_progressFraction; }
    bool hasProgressFraction() const { return m_progressFraction.has_value(); }
    double progressFractionValue() const { return m_progressFraction.value_or(0.0); }
    // The last lines of the tool's standard output and standard error in the current run.
    const QStringList &collectedOutput() const { return m_collectedOutput; }
    const QStringList &collectedError() const { return m_collectedError; }
    // A failed installation whose output names a write-permission problem.
    bool isPermsError() const;
    // The tool is running (at most one run at a time).
    bool toolRunning() const { return m_running; }

    void setState(const State &state);
    void setProgressFraction(std::optional<double> fraction);
    // The catalogue the tool installs from: the one the checker reads.
    void setCatalogue(const UpdateChecker *checker) { m_catalogue = checker; }
    void setLimits(const Limits &limits) { m_limits = limits; }

    // Downloads and installs the available update (asking first unless
    // `skipConfirm`); acts only while idle.
    Q_INVOKABLE void install(bool skipConfirm);
    // Back to idle, output and progress cleared; nothing while the tool runs.
    Q_INVOKABLE void reset();
    // Starts the installed app once this process has ended, then asks the app
    // to quit; only a copy whose release signature verifies is started.
    Q_INVOKABLE void restartToFinishUpdate();

    // The daemon's tool that installs updates.
    static QString toolPath();
    // The installed app a relaunch starts, and the older name tried after it.
    static QString installedAppPath();
    static QString legacyAppPath();

Q_SIGNALS:
    void stateChanged();
    void progressFractionChanged();
    // The new build's starter waits for this process: the app should quit now.
    void quitForRelaunch();

protected:
    // Asks the user before an installation; "Install" calls install(true).
    virtual void askToInstall();

private:
    QCoro::Task<> relaunchVerified();
    void startWatchdog();
    void stopWatchdog();
    void watchdogTick();
    // What is kept of the tool's standard output, read on the runner's thread.
    struct Output {
        QStringList lines;
        bool saysUpToDate = false;
        // What the tool reported for the app: its latest step, why it stopped.
        std::optional<InstallReport::Line> step;
        std::optional<InstallReport::Line> failure;
    };
    QCoro::Task<> runTool(uint64_t run, QString tool);
    void showOutput(uint64_t run, const Output &output);
    void finished(uint64_t run, int status, const QStringList &errors);

    ProcessRunner &m_runner;
    const UpdateChecker *m_catalogue = nullptr;
    State m_state;
    std::optional<double> m_progressFraction;
    QStringList m_collectedOutput;
    QStringList m_collectedError;
    Limits m_limits = Limits::standard();
    uint64_t m_run = 0;
    // Set to stop the current run.
    std::shared_ptr<std::atomic_bool> m_stop;
    bool m_running = false;
    bool m_saysUpToDate = false;
    QTimer m_watchdog;
    bool m_relaunching = false;
    QElapsedTimer m_started;
    bool m_stopped = false;
    std::optional<InstallReport::Line> m_step;
    std::optional<InstallReport::Line> m_failure;
};
