/*
 * Keeps two user choices, the agent's project folder and the agent's command-line tool. A choice
 * comes either straight from an override or through a pending request that the interface reads and
 * answers with completeFileChoice(); both end in applyFileChoice(), which checks and stores it.
 * The folder is saved in a file under the home directory and also sent to the relay account, where
 * m_lastPublishedAgentRoot prevents sending the same path twice.
 */
#include "StatusPoller.h"

#include <DesktopIsolationCore/VorlixIdentity.h>
#include <Foundation/LanguageManager.h>
#include <MacReadinessCore/SafePathProbe.h>
#include <Platform/AtomicFileWriter.h>
#include <RelayClientCore/RelayClient.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QVariantMap>

#include <cstdio>

// Linux has no Accessibility, Automation or Full Disk Access grants to ask
// the daemon for: only the agent root and the agent binary live here.

QString StatusPoller::agentRootFilePath()
{
    return VorlixIdentity::resolveHome() + QStringLiteral("/agent-root");
}

std::optional<QString> StatusPoller::readAgentRoot()
{
    QFile file(agentRootFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    // Building the QString is what runs the decoder, so hasError() is meaningful only after this
    // line. Trimming removes the newline that applyFileChoice() writes.
    const QString text = QString(decoder(file.readAll())).trimmed();
    // Invalid UTF-8 and a blank file read the same as a missing one: no root chosen.
    if (decoder.hasError() || text.isEmpty())
        return std::nullopt;
    return text;
}

void StatusPoller::refreshAgentRootPath()
{
    publish(m_agentRootPath, readAgentRoot(), &StatusPoller::agentRootPathChanged);
    publishAgentRootIfNeeded();
}

void StatusPoller::publishAgentRootIfNeeded()
{
    // Leaves before the account client is looked up when there is nothing new to send.
    if (!m_agentRootPath || m_agentRootPath->isEmpty() || m_agentRootPath == m_lastPublishedAgentRoot)
        return;
    const std::shared_ptr<const RelayClient> client = relayAccountClient();
    // A missing client counts as not signed in. Nothing is recorded then, so a later refresh can
    // still publish.
    if (!shouldPublishAgentRoot(m_agentRootPath, m_lastPublishedAgentRoot, client && client->isAuthenticated()))
        return;
    putAgentRoot(*m_agentRootPath);
}

// Takes the path by value, as it is read again after the request. Needs an account client to exist
// when called, which publishAgentRootIfNeeded() looks up first.
QCoro::Task<> StatusPoller::putAgentRoot(QString path)
{
    QPointer<StatusPoller> self(this);
    const std::shared_ptr<const RelayClient> client = relayAccountClient();
    try {
        auto putting = client->putAgentRoot(path);
        co_await std::move(putting);
    } catch (const std::exception &error) {
        // Not recorded as published: the next refresh tries again.
        std::fprintf(stdout, "[agent-root] publish to /api/account/prefs failed: %s\n", error.what());
        std::fflush(stdout);
        co_return;
    }
    // Records the path that was sent, not m_agentRootPath, which may have changed during the
    // request; a newer choice still differs and gets published.
    if (self)
        self->m_lastPublishedAgentRoot = path;
}

void StatusPoller::chooseProjectFolder()
{
    if (m_fileChoiceOverride) {
        if (const std::optional<QString> picked = m_fileChoiceOverride(FileChoice::projectFolder))
            applyFileChoice(FileChoice::projectFolder, *picked);
        return;
    }
    // One slot holds the request, so asking for the other kind of file before an answer replaces
    // it.
    m_fileChoiceRequest = FileChoice::projectFolder;
    emit fileChoiceRequestChanged();
}

void StatusPoller::chooseCustomAgentPath()
{
    if (m_fileChoiceOverride) {
        if (const std::optional<QString> picked = m_fileChoiceOverride(FileChoice::agentBinary))
            applyFileChoice(FileChoice::agentBinary, *picked);
        return;
    }
    m_fileChoiceRequest = FileChoice::agentBinary;
    emit fileChoiceRequestChanged();
}

QVariant StatusPoller::fileChoiceRequestValue() const
{
    if (!m_fileChoiceRequest)
        return {};
    const bool folder = *m_fileChoiceRequest == FileChoice::projectFolder;
    return QVariantMap{
        {QStringLiteral("kind"), folder ? QStringLiteral("projectFolder") : QStringLiteral("agentBinary")},
        {QStringLiteral("title"), LanguageManager::shared().L(folder ? QStringLiteral("checklist.action.chooseProjectFolder")
                                                                     : QStringLiteral("checklist.action.locateAgent"))}};
}

void StatusPoller::completeFileChoice(const QUrl &picked)
{
    // An answer with no request pending, such as a second one, is ignored.
    if (!m_fileChoiceRequest)
        return;
    const FileChoice kind = *m_fileChoiceRequest;
    // The kind is copied and the request cleared before the choice is applied, so a cancelled
    // dialog, which brings no local path, also ends the request.
    m_fileChoiceRequest.reset();
    emit fileChoiceRequestChanged();
    if (picked.isLocalFile() && !picked.toLocalFile().isEmpty())
        applyFileChoice(kind, picked.toLocalFile());
}

void StatusPoller::applyFileChoice(FileChoice kind, const QString &path)
{
    if (kind == FileChoice::projectFolder) {
        QDir().mkpath(VorlixIdentity::resolveHome());
        AtomicFileWriter::write(agentRootFilePath(), path.toUtf8() + '\n', 0644, 0700);
        // Published directly from the picked path, without reading the file back.
        publish(m_agentRootPath, std::optional<QString>(path), &StatusPoller::agentRootPathChanged);
        publishAgentRootIfNeeded();
        return;
    }
    // Rejected before anything is stored, so a bad pick leaves the earlier tool in place.
    if (!QFileInfo(path).isFile() || !SafePathProbe::isExecutable(path)) {
        showError(LanguageManager::shared().L(QStringLiteral("checklist.row.agent.detail.locateNotExecutable")));
        return;
    }
    QDir().mkpath(VorlixIdentity::resolveHome());
    QString error;
    // An agents file that is not an agent list is kept as it is, and the user told.
    if (!saveCustomAgentBinaryPath(path, &error))
        showError(QStringLiteral("Vorlix could not record the agent's command-line tool.\n\n") + error);
    // Runs even when saving failed, so the checklist reflects what is really stored.
    runPreflightChecks();
}
