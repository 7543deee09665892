#pragma once

#include "CrewInfo.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class CrewControlManager;

// The Agent Team page's confirmations — remove a team (with every team of its
// project), close a group, rename a group or a team: which one is open, what
// it says of the entry as the roster shows it now, whether the manager would
// take it, and the command once confirmed. A rename that ended well closes.
// A removal takes exactly the teams its dialog named: the daemon removes by
// project, so a confirmed removal reads the roster again first, and when the
// teams of the project changed meanwhile the dialog names them anew and asks
// again instead of removing.
class CrewConfirmations : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of a CrewControlPage")
    Q_PROPERTY(bool removePending READ removePending NOTIFY dialogsChanged)
    Q_PROPERTY(QString removeTitle READ removeTitle NOTIFY dialogsChanged)
    Q_PROPERTY(QString removeMessage READ removeMessage NOTIFY dialogsChanged)
    // "Remove Agent Team", or for several the count of teams it removes.
    Q_PROPERTY(QString removeConfirmText READ removeConfirmText NOTIFY dialogsChanged)
    // Whether the manager would take the confirmed command now: one removal,
    // one change of a group at a time.
    Q_PROPERTY(bool canConfirmRemove READ canConfirmRemove NOTIFY dialogsChanged)
    Q_PROPERTY(bool canConfirmGroupClose READ canConfirmGroupClose NOTIFY dialogsChanged)
    Q_PROPERTY(bool groupClosePending READ groupClosePending NOTIFY dialogsChanged)
    Q_PROPERTY(QString groupCloseName READ groupCloseName NOTIFY dialogsChanged)
    // "group", "team" or "" (no rename open).
    Q_PROPERTY(QString renaming READ renaming NOTIFY dialogsChanged)
    Q_PROPERTY(QString renameText READ renameText WRITE setRenameText NOTIFY dialogsChanged)
    Q_PROPERTY(QString renameMessage READ renameMessage NOTIFY dialogsChanged)
    Q_PROPERTY(bool canSaveRename READ canSaveRename NOTIFY dialogsChanged)
public:
    explicit CrewConfirmations(QObject *parent = nullptr);

    void setManager(CrewControlManager *manager);

    bool removePending() const { return m_pendingRemove.has_value(); }
    QString removeTitle() const;
    QString removeMessage() const;
    QString removeConfirmText() const;
    // Also false while a confirmed removal reads the roster again.
    bool canConfirmRemove() const;
    bool canConfirmGroupClose() const;
    bool groupClosePending() const { return m_pendingGroupClose.has_value(); }
    QString groupCloseName() const;
    QString renaming() const;
    QString renameText() const { return m_renameText; }
    void setRenameText(const QString &text);
    QString renameMessage() const;
    bool canSaveRename() const;

    Q_INVOKABLE void askRemove(const QString &crewId);
    Q_INVOKABLE void askRename(const QString &crewId);
    Q_INVOKABLE void confirmRemove();
    Q_INVOKABLE void confirmGroupClose();
    Q_INVOKABLE void confirmRename();
    // Ends whichever confirmation is open, doing nothing.
    Q_INVOKABLE void dismissDialogs();

Q_SIGNALS:
    void dialogsChanged();

private:
    void mutationInFlightChanged();
    std::optional<CrewInfo> current(const std::optional<CrewInfo> &pending) const;
    QCoro::Task<> checkThenRemove(QString crewId);

    QPointer<CrewControlManager> m_manager;
    std::optional<CrewInfo> m_pendingRemove;
    // The teams the open removal dialog names, as it named them.
    QList<CrewInfo> m_removalShown;
    // The roster read at the confirmation named other teams: asked again.
    bool m_removalChanged = false;
    bool m_checkingRemoval = false;
    std::optional<CrewInfo> m_pendingGroupClose;
    std::optional<CrewInfo> m_pendingGroupRename;
    std::optional<CrewInfo> m_pendingTeamRename;
    QString m_renameText;
};
