#pragma once

#include "InstallerStaging.h"
#include "InstallerStepModel.h"

#include <EnvProvisionerCore/DetectedComponents.h>
#include <EnvProvisionerCore/InstallerProgress.h>

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ProcessRunner;
class QJSEngine;
class QQmlEngine;
class UserDefaults;

// The terminal environment installer: finds which parts of the toolchain this
// computer has (kept for a day), downloads the installer script from its
// commit-pinned address, accepts it only when its SHA-256 is the pinned one,
// stages it privately, and on the user's word runs exactly the verified bytes
// (read back from the private stage and checked again just before; bash reads
// them on its standard input). Its output drives a five-step progress list and
// a rolling log that keeps the last lines when the installer fails. One pass
// and one run at a time; the run has a time limit. The script runs through the
// app's process runner, whose thread reads its output; only the latest
// progress comes to this one.
class EnvProvisionerManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    // The text of `failed` and `verificationFailed` ("" otherwise).
    Q_PROPERTY(QString failureMessage READ failureMessage NOTIFY phaseChanged)
    Q_PROPERTY(bool installFish READ installFish WRITE setInstallFish NOTIFY installFishChanged)
    Q_PROPERTY(bool installGhostty READ installGhostty WRITE setInstallGhostty NOTIFY installGhosttyChanged)
    Q_PROPERTY(QStringList log READ log NOTIFY logChanged)
    Q_PROPERTY(InstallerStepModel *steps READ steps CONSTANT)
    Q_PROPERTY(Component homebrewState READ homebrewState NOTIFY componentsChanged)
    Q_PROPERTY(Component tmuxState READ tmuxState NOTIFY componentsChanged)
    Q_PROPERTY(Component starshipState READ starshipState NOTIFY componentsChanged)
    Q_PROPERTY(Component fishState READ fishState NOTIFY componentsChanged)
    Q_PROPERTY(Component ghosttyState READ ghosttyState NOTIFY componentsChanged)
    // tmux, Starship, fish and Ghostty found (Homebrew's stand-in not counted).
    Q_PROPERTY(int installedCount READ installedCount NOTIFY componentsChanged)
    // The run ended well, or all four are there.
    Q_PROPERTY(bool allInstalled READ allInstalled NOTIFY allInstalledChanged)
    // "v1.2.0 (<first 10 of the commit>)"
    Q_PROPERTY(QString pinnedVersion READ pinnedVersion CONSTANT)
    Q_PROPERTY(QString repository READ repository CONSTANT)

public:
    enum class Phase { Idle, Verifying, Confirming, Running, Done, Failed, VerificationFailed };
    Q_ENUM(Phase)
    enum class Component { Installed, WillInstall };
    Q_ENUM(Component)

    static constexpr char cacheKey[] = "com.quindarvel.vorlix-status.envProvisioner.detectedComponentsCache";

    struct Dependencies {
        QUrl installerUrl;
        QString pinnedSha256;
        QString commit;
        QString version;
        QString repository;
        InstallerStaging staging;
        // The instance's preferences, holding the detection cache.
        UserDefaults *cacheDefaults = nullptr;
        // Blocking; runs off the GUI thread.
        std::function<DetectedComponents()> detect;
        // Whether this instance may install packages (the isolation policy).
        std::function<bool()> mayInstall;
        QString bash = QStringLiteral("/bin/bash");
        std::chrono::milliseconds downloadTimeLimit{std::chrono::seconds(60)};
        std::chrono::milliseconds runTimeLimit{std::chrono::minutes(45)};
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
        // The script shipped inside the app (a resource path), checked against
        // the pinned digest like a download; empty: downloaded from installerUrl.
        QString bundledScript = {};

        // The build's pins, this computer's detection, the instance's preferences.
        static Dependencies standard();
    };

    EnvProvisionerManager(ProcessRunner &runner, Dependencies dependencies, QObject *parent = nullptr);
    ~EnvProvisionerManager() override;
    static EnvProvisionerManager *create(QQmlEngine *engine, QJSEngine *);

    Phase phase() const { return m_phase; }
    QString failureMessage() const;
    bool installFish() const { return m_installFish; }
    void setInstallFish(bool install);
    bool installGhostty() const { return m_installGhostty; }
    void setInstallGhostty(bool install);
    QStringList log() const { return m_progress.log(); }
    InstallerStepModel *steps() { return &m_steps; }
    const DetectedComponents &components() const { return m_components; }
    Component homebrewState() const { return component(m_components.homebrew); }
    Component tmuxState() const { return component(m_components.tmux); }
    Component starshipState() const { return component(m_components.starship); }
    Component fishState() const { return component(m_components.fish); }
    Component ghosttyState() const { return component(m_components.ghostty); }
    int installedCount() const;
    bool allInstalled() const;
    QString pinnedVersion() const;
    QString repository() const { return m_deps.repository; }
    const Dependencies &dependencies() const { return m_deps; }

    // The verify-and-detect pass: forced, it always starts afresh; otherwise
    // it does nothing while a pass, the confirmation or a run is under way,
    // and a detection younger than a day goes straight to confirmation.
    Q_INVOKABLE void startVerification(bool forceRefresh);
    // Runs the staged script; only while confirming.
    Q_INVOKABLE void runInstall();
    // Idle, empty log, default steps (detection and opt-ins kept).
    Q_INVOKABLE void reset();

    // The cached detection while it is younger than a day.
    std::optional<DetectedComponents> loadCachedDetection() const;
    void applyDetected(const DetectedComponents &components);

Q_SIGNALS:
    void phaseChanged();
    void installFishChanged();
    void installGhosttyChanged();
    void logChanged();
    void componentsChanged();
    void allInstalledChanged();

private:
    struct Message {
        QString key;
        QVariantList values;
    };
    static Component component(ComponentState state)
    {
        return state == ComponentState::installed ? Component::Installed : Component::WillInstall;
    }
    void setPhase(Phase phase, std::optional<Message> message = std::nullopt);
    void publishProgress();
    QCoro::Task<> runVerification(quint64 generation);
    QCoro::Task<std::optional<Message>> verifyAndStagePinnedScript();
    QCoro::Task<> runScript(QByteArray script, QStringList arguments);
    // Checks a script's bytes against the pinned digest and stages them; why not, or none.
    std::optional<Message> verifyAndStage(const QByteArray &bytes) const;

    ProcessRunner &m_runner;
    Dependencies m_deps;
    Phase m_phase = Phase::Idle;
    std::optional<Message> m_message;
    bool m_installFish = true;
    bool m_installGhostty = true;
    bool m_allInstalled = false;
    InstallerProgress m_progress;
    InstallerStepModel m_steps;
    DetectedComponents m_components;
    quint64 m_generation = 0;
    QNetworkAccessManager m_network;
    bool m_running = false;
    // Set to stop a run still going when the manager goes.
    std::shared_ptr<std::atomic_bool> m_stop = std::make_shared<std::atomic_bool>(false);
};
