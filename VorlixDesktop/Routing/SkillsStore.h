#pragma once

#include "SkillCardListModel.h"

#include <SkillInstallerCore/SkillSyncOutcome.h>

#include <QCoroTask>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <optional>

class FileOpener;
class FileRevealer;
class ProcessRunner;

// The skills page's state: the cards of the user-facing skills, re-read from
// the files every second while the page is shown, and one sync of all skills
// by the daemon's tool at a time. A sync's result shows in the footer from a
// second after the tool ended, for eight seconds (a newer result keeps its
// full time); without one the footer counts the skills still missing.
class SkillsStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by RoutingPages")
    Q_PROPERTY(SkillCardListModel *cards READ cards CONSTANT)
    Q_PROPERTY(bool daemonAvailable READ daemonAvailable NOTIFY stateChanged)
    Q_PROPERTY(bool syncInFlight READ syncInFlight NOTIFY stateChanged)
    Q_PROPERTY(Feedback feedback READ feedback NOTIFY stateChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY stateChanged)
    Q_PROPERTY(bool statusWarns READ statusWarns NOTIFY stateChanged)
    Q_PROPERTY(int internalCount READ internalCount NOTIFY stateChanged)
    // Whether ".claude/skills" is there to be opened.
    Q_PROPERTY(bool skillsFolderExists READ skillsFolderExists NOTIFY stateChanged)
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)

public:
    // The footer's last sync result (None: the install summary shows).
    enum class Feedback { None, SyncedButStillMissing, NonZeroExit, SyncedAll, DaemonMissing, LaunchFailed, TimedOut, Refused };
    Q_ENUM(Feedback)

    struct Timing {
        std::chrono::milliseconds resultDelay{1000};
        std::chrono::milliseconds feedbackHold{8000};
        std::chrono::milliseconds refreshInterval{1000};
    };
    struct Dependencies {
        ProcessRunner &runner;
        FileOpener &fileOpener;
        FileRevealer &fileRevealer;
        // Where the skills folder is (the user's home directory when none).
        std::optional<QString> base;
        Timing timing = Timing();
        // Fixed states of listed skills, and of the daemon's tool (design previews).
        QMap<QString, SkillCardListModel::InstallState> previewStates;
        std::optional<bool> previewDaemonAvailable;
    };

    explicit SkillsStore(Dependencies dependencies, QObject *parent = nullptr);

    SkillCardListModel *cards() { return &m_cards; }
    bool daemonAvailable() const { return m_daemonAvailable; }
    bool syncInFlight() const { return m_syncInFlight; }
    Feedback feedback() const { return m_feedback; }
    QString statusText() const;
    bool statusWarns() const;
    int internalCount() const;
    int visibleCount() const;
    int missingCount() const;
    bool skillsFolderExists() const { return m_folderExists; }
    bool shown() const { return m_refresh.isActive(); }
    void setShown(bool shown);

    // Has the daemon's tool sync every skill (nothing while one runs).
    Q_INVOKABLE void syncAll();
    // A card's Install or Reinstall: the sync for a skill the daemon
    // installs, the app's own install for one the app writes.
    Q_INVOKABLE void installSkill(const QString &id);
    // A card's "Reveal in Finder": its "SKILL.md" selected in the file
    // manager when installed, else the skills folder opened.
    Q_INVOKABLE void revealSkill(const QString &id);
    Q_INVOKABLE void openSkillsFolder();
    // Reads every card's files again.
    Q_INVOKABLE void refresh();

    QString skillsFolder() const;

Q_SIGNALS:
    void stateChanged();
    void shownChanged();
    // A sync's result was applied.
    void syncFinished();

private:
    QCoro::Task<> runSync();
    void showFeedback(Feedback feedback, int missing, int total, int code);
    int liveMissingCount() const;

    Dependencies m_deps;
    SkillCardListModel m_cards;
    QTimer m_refresh;
    bool m_daemonAvailable = false;
    bool m_folderExists = false;
    int m_internalInstalled = 0;  // managed skills not shown here that are installed
    bool m_syncInFlight = false;
    Feedback m_feedback = Feedback::None;
    int m_feedbackMissing = 0;
    int m_feedbackTotal = 0;
    int m_feedbackCode = 0;
    quint64 m_feedbackGeneration = 0;
};
