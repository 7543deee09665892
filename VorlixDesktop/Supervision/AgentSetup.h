#pragma once

#include "AgentRunningCheck.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <chrono>
#include <optional>

class ProcessRunner;
class RelayHealth;

// The agents' side of readiness: the agents' project root ("agent-root" in the
// home folder, published to the account once per value), the custom agent
// command-line tool in "agent-cli.json", the file choices that set them, and
// the detection of an agent tool and of agents running in tmux.
class AgentSetup : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app owns its agent setup.")
    // The agents' project root ("" when none).
    Q_PROPERTY(QString agentRootPath READ agentRootPathText NOTIFY agentRootPathChanged)
    // Linux has no Accessibility request to send: always false.
    Q_PROPERTY(bool accessibilityRequestFailed READ accessibilityRequestFailed CONSTANT)
    // The file or folder the user is asked to pick, and the dialog's title.
    Q_PROPERTY(FileChoice fileChoice READ fileChoice NOTIFY fileChoiceChanged)
    Q_PROPERTY(QString fileChoiceTitle READ fileChoiceTitle NOTIFY fileChoiceChanged)
public:
    enum class FileChoice { None, ProjectFolder, AgentBinary };
    Q_ENUM(FileChoice)

    explicit AgentSetup(RelayHealth &relayHealth, QObject *parent = nullptr);
    ~AgentSetup() override;

    std::optional<QString> agentRootPath() const { return m_agentRootPath; }
    QString agentRootPathText() const { return m_agentRootPath.value_or(QString()); }
    std::optional<QString> lastPublishedAgentRoot() const { return m_lastPublishedAgentRoot; }
    bool accessibilityRequestFailed() const { return false; }
    FileChoice fileChoice() const { return m_fileChoice; }
    QString fileChoiceTitle() const;

    Q_INVOKABLE void refreshAgentRootPath();
    void publishAgentRootIfNeeded();
    Q_INVOKABLE void chooseProjectFolder();
    Q_INVOKABLE void chooseCustomAgentPath();
    // The view's answer to the file choice: the picked item, or an empty URL.
    Q_INVOKABLE void completeFileChoice(const QUrl &picked);
    // A pick, as the view's answer would apply it.
    void applyFileChoice(FileChoice kind, const QString &path);

    // --- files and detection (blocking; off the GUI thread) ----------------------
    static QString agentRootFilePath();
    // The trimmed file text; none when missing, unreadable or blank.
    static std::optional<QString> readAgentRoot();
    static QString agentListPath();
    static std::optional<QString> parseCustomAgentBinaryPath(const QByteArray &jsonData);
    // None when the existing file cannot be read as an agent list (it is never overwritten).
    static std::optional<QByteArray> mergingCustomAgentBinaryPath(const QString &path,
                                                                  const std::optional<QByteArray> &existing);
    // Reads, merges and atomically rewrites the agent list; false with `error` on failure.
    static bool saveCustomAgentBinaryPath(const QString &path, QString *error = nullptr);
    // Starts no process: the candidate folders, then the augmented PATH.
    static bool detectAgentBinary(const QString &home);
    // The panes' commands of the tmux server, within the run's time limit: one
    // run of tmux through `runner`.
    static AgentRunningCheck detectAgentRunning(const QString &tmuxBin, const QString &home, ProcessRunner &runner);
    static constexpr std::chrono::seconds agentCheckTimeLimit{10};
    static bool shouldPublishAgentRoot(const std::optional<QString> &path, const std::optional<QString> &lastPublished,
                                       bool isAuthenticated);

Q_SIGNALS:
    void agentRootPathChanged();
    void fileChoiceChanged();
    // A new agent tool was recorded: readiness is checked again.
    void agentToolChanged();
    void errorRaised(const QString &message);

private:
    void setAgentRootPath(const std::optional<QString> &path);
    void ask(FileChoice kind);
    QCoro::Task<> putAgentRoot(QString path);

    RelayHealth &m_relayHealth;
    std::optional<QString> m_agentRootPath;
    std::optional<QString> m_lastPublishedAgentRoot;
    FileChoice m_fileChoice = FileChoice::None;
};
