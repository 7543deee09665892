#pragma once

#include <QString>

#include <functional>
#include <memory>

class SerialWorkQueue;

// Where the live terminal's input diagnostics go, and the one switch that
// lets them be written: the diagnostics switch ("zav-diag.enabled" in the
// home folder, read once per process). With it off only suppressed keys are
// written (to the command log); with it on, lines go to "logs/fence-diag.log" (key routing and composition
// ordering) and to the command diagnostic log, each file capped and rotated.
// Callers pass only redacted text (TerminalDiagnosticText): no line may hold
// a typed character. Trace records have their own switch, the marker file
// "logs/apply-tap-write-armed", and go to "logs/apply-tap.log".
class TerminalInputDiagnostics {
public:
    struct Paths {
        QString fenceLog;
        QString applyTapLog;
        QString traceArmMarker;
    };

    // `commandLog` receives command diagnostic lines (the app's ZavDiagFile).
    TerminalInputDiagnostics(bool enabled, Paths paths, std::function<void(const QString &)> commandLog);
    ~TerminalInputDiagnostics();

    // The app's: the switch and files of the home folder.
    static std::shared_ptr<TerminalInputDiagnostics> standard();
    // Files under `home`, with the switch as given and the command log
    // appended to "<home>/logs/zav-diag.log" (for tests).
    static std::shared_ptr<TerminalInputDiagnostics> underHome(const QString &home, bool enabled);

    bool enabled() const { return m_enabled; }
    // Queued; written in call order, numbered "[<ms since 1970>] seq=<n> <line>".
    void fence(const QString &line);
    void command(const QString &line);
    // A key or commit the input path dropped: to the command log whatever
    // the switch, so a lost key can always be seen.
    void suppression(const QString &line);
    // Waits until queued fence lines are written (tests, exit).
    void flush();

    bool traceArmed() const;
    // One trace line, written before returning.
    void trace(const QString &line) const;

    const Paths &paths() const { return m_paths; }

private:
    bool m_enabled;
    Paths m_paths;
    std::function<void(const QString &)> m_commandLog;
    std::unique_ptr<SerialWorkQueue> m_queue;
    qint64 m_sequence = 0;  // on the queue only
};
