#pragma once

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>

// One run of the daemon's tool for the storage manager: the program started
// directly with its arguments (no shell), in the app's environment made fit
// for children, both pipes read as output arrives. Each complete line of
// standard output that is UTF-8 is announced as it comes, all of them before
// the run ends. The run is ended (SIGTERM, then SIGKILL after a grace) when it
// goes `idle` without printing anything, or when it passes `total`.
class StorageToolRun : public QObject {
    Q_OBJECT
public:
    struct Limits {
        // Longest silence allowed: any output, on either pipe, starts it anew.
        std::chrono::milliseconds idle{std::chrono::seconds(120)};
        // Longest run allowed, output or not.
        std::chrono::milliseconds total{std::chrono::seconds(120)};
    };
    enum class Limit { None, Idle, Total };
    struct Result {
        int exitCode = -1;
        QString standardOutput;
        QString standardError;
        // Which limit ended the run (None: it ended by itself, or never started).
        Limit endedBy = Limit::None;
        bool timedOut() const { return endedBy != Limit::None; }
    };

    StorageToolRun(QString program, QStringList arguments, Limits limits, QObject *parent = nullptr);
    ~StorageToolRun() override;

    // Runs to the end (bounded by the limits). A program that cannot start
    // gives exit code -1 and "launch failed: …" on standard error; a run
    // that was ended gives -1, the output read so far and the limit.
    QCoro::Task<Result> run();

    // The environment of every run: this app's, sanitized for children, with
    // /usr/local/bin before its PATH, adapted to the current instance.
    static QProcessEnvironment environment();

Q_SIGNALS:
    void lineRead(const QString &line);
    void ended();

private:
    void readOutput();
    void readErrors();
    void takeLines(bool atEnd);
    void expire(Limit limit);
    void finish();

    QString m_program;
    QStringList m_arguments;
    Limits m_limits;
    QProcess m_process;
    QTimer m_idle;
    QTimer m_total;
    QTimer m_grace;
    QByteArray m_output;
    QByteArray m_errors;
    QByteArray m_pending;
    QString m_launchError;
    Limit m_endedBy = Limit::None;
    bool m_ended = false;
};
