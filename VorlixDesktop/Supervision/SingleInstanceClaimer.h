#pragma once

#include <QString>

#include <chrono>

#include <cstdint>
#include <functional>
#include <optional>

// Makes sure one copy of the app runs per home folder: an exclusive flock(2) on
// "app-single-instance.lock" in the home folder, which holds the owner's
// process id. The lock stays held (the file open) for the claimer's life.
class SingleInstanceClaimer {
public:
    using PidPredicate = std::function<bool(int32_t pid)>;
    using PidAction = std::function<void(int32_t pid)>;

    SingleInstanceClaimer(QString lockPath, bool skipGuard, bool isInstalled, PidPredicate mayTerminateHolder,
                          PidPredicate isAlive = defaultIsAlive, PidAction terminateAndWait = terminateAndWaitReal);
    ~SingleInstanceClaimer();
    SingleInstanceClaimer(const SingleInstanceClaimer &) = delete;
    SingleInstanceClaimer &operator=(const SingleInstanceClaimer &) = delete;

    // "<home>/app-single-instance.lock" for the resolved home folder.
    static QString defaultLockPath();
    // VORLIX_SKIP_SINGLE_INSTANCE_GUARD is exactly "1".
    static bool skipGuardFromEnvironment();

    // Asked once about a live holder before it would be ended: true when the
    // holder took over this start (it came forward), so this process ends.
    void setHandOff(PidPredicate handOff) { m_handOff = std::move(handOff); }

    // True when this process may run: it holds the lock, the guard is skipped,
    // or it is the installed copy and no live process holds the lock. False
    // beside a live holder it could not end, and after a hand-off.
    bool claimOrTerminateOlder(int maxAttempts = 5);
    bool handedOff() const { return m_handedOff; }
    // The live process holding the lock after a refused claim.
    std::optional<int32_t> holderPid() const { return m_lastHolder; }
    bool holdsLock() const { return m_holdsLock; }

    static bool defaultIsAlive(int32_t pid);
    // Same installation: the holder runs the same executable as this process
    // (/proc/<pid>/exe, or the AppImage it was started from), under the same
    // user. An executable replaced since the holder started (" (deleted)")
    // still counts as the same installation.
    static bool sameInstallationReal(int32_t pid);
    struct Executable {
        QString path;          // without the " (deleted)" mark
        bool replaced = false;  // the file the process started from is gone
    };
    static std::optional<Executable> executableOf(int32_t pid);
    // How long a start waits for the holder to listen for it, and then for
    // its answer (a holder still starting answers once its window is built).
    static constexpr std::chrono::milliseconds raiseReachWithin{10000};
    static constexpr std::chrono::milliseconds raiseAnswerWithin{20000};
    // Hands this start to a holder of the same installation that still runs
    // the current executable (not one an update replaced): it comes forward.
    // False when the holder stays unreachable or silent within the bounds.
    static bool raiseHolderReal(int32_t pid, const QString &raiseServerPath);
    // SIGTERM, up to 2 s for it to end, then SIGKILL.
    static void terminateAndWaitReal(int32_t pid);

    // The lock file's contents as a process id: decimal, optional sign, no overflow.
    static std::optional<int32_t> parseHolderPid(const QByteArray &contents);

private:
    bool tryLock();
    std::optional<int32_t> readHolderPid() const;
    void writeOwnPid();

    QString m_lockPath;
    bool m_skipGuard;
    bool m_isInstalled;
    PidPredicate m_mayTerminateHolder;
    PidPredicate m_isAlive;
    PidAction m_terminateAndWait;
    PidPredicate m_handOff;
    bool m_handedOff = false;
    int m_lockFD = -1;
    bool m_holdsLock = false;
    std::optional<int32_t> m_lastHolder;
};
