#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

// A child process on a pseudo-terminal: what a terminal panel runs. It is the
// app's one kind of long-lived child, owned by its panel and ended with it.
// Output arrives through `received`; the end of the child through `exited`,
// once, after its last output.
class PseudoTerminal : public QObject {
    Q_OBJECT
public:
    struct Launch {
        QString program;          // a path, or a name looked up in PATH
        QStringList arguments;
        QStringList environment;  // the child's whole environment, KEY=VALUE
        int columns = 80;
        int rows = 24;
    };

    using QObject::QObject;

    // Starts the child once; false with a reason when it cannot start.
    virtual bool start(const Launch &launch, QString *error) = 0;
    // The child's process id while it runs, else 0.
    virtual qint64 processId() const = 0;
    virtual bool isRunning() const = 0;
    // Input for the child, as typed.
    virtual void write(const QByteArray &bytes) = 0;
    virtual void resize(int columns, int rows) = 0;
    // Hangs up on the child; one that is still there a moment later is killed.
    virtual void terminate() = 0;

Q_SIGNALS:
    void received(const QByteArray &bytes);
    // hasExitCode is false when a signal ended the child.
    void exited(int exitCode, bool hasExitCode);
};
