/*
 * Writes terminal diagnostics along three routes. Fence lines are stamped and numbered, then
 * appended on a serial queue; command and suppression lines go to the function given at
 * construction; trace lines are appended at once on the caller's thread. The enabled flag governs
 * fence and command lines only, while tracing is armed by a marker file that the caller asks about
 * through traceArmed(), since trace() does not check it.
 */
#include "TerminalInputDiagnostics.h"

#include "CappedLogFile.h"

#include <DesktopIsolationCore/VorlixIdentity.h>
#include <Foundation/SerialWorkQueue.h>
#include <Foundation/ZavDiagFile.h>

#include <QDateTime>
#include <QFileInfo>

namespace {

TerminalInputDiagnostics::Paths pathsUnder(const QString &home)
{
    return {home + QStringLiteral("/logs/fence-diag.log"), home + QStringLiteral("/logs/apply-tap.log"),
            home + QStringLiteral("/logs/apply-tap-write-armed")};
}

} // namespace

TerminalInputDiagnostics::TerminalInputDiagnostics(bool enabled, Paths paths,
                                                   std::function<void(const QString &)> commandLog)
    : m_enabled(enabled), m_paths(std::move(paths)), m_commandLog(std::move(commandLog)),
      m_queue(std::make_unique<SerialWorkQueue>(QStringLiteral("com.quindarvel.vorlix.fencediag.file")))
{
}

TerminalInputDiagnostics::~TerminalInputDiagnostics() = default;

std::shared_ptr<TerminalInputDiagnostics> TerminalInputDiagnostics::standard()
{
    // Built once, on the first call, so the verbose setting and the home directory are read then
    // and later changes to them are not picked up.
    static const std::shared_ptr<TerminalInputDiagnostics> shared = std::make_shared<TerminalInputDiagnostics>(
        ZavDiagFile::verbose(), pathsUnder(VorlixIdentity::resolveHome()),
        [](const QString &line) { ZavDiagFile::log(line); });
    return shared;
}

std::shared_ptr<TerminalInputDiagnostics> TerminalInputDiagnostics::underHome(const QString &home, bool enabled)
{
    const QString commandPath = home + QStringLiteral("/logs/zav-diag.log");
    return std::make_shared<TerminalInputDiagnostics>(enabled, pathsUnder(home), [commandPath](const QString &line) {
        CappedLogFile::append(commandPath, (line + QLatin1Char('\n')).toUtf8());
    });
}

void TerminalInputDiagnostics::fence(const QString &line)
{
    if (!m_enabled)
        return;
    // Taken before the line is queued, so the stamp tells when the event happened and not when it
    // was written.
    const qint64 at = QDateTime::currentMSecsSinceEpoch();
    // The sequence number is raised inside the queued task, one task at a time, so numbers follow
    // the order of lines in the file.
    m_queue->post([this, line, at] {
        ++m_sequence;
        CappedLogFile::append(m_paths.fenceLog, (QLatin1Char('[') + QString::number(at) + QStringLiteral("] seq=")
                                                 + QString::number(m_sequence) + QLatin1Char(' ') + line
                                                 + QLatin1Char('\n'))
                                                    .toUtf8());
    });
}

void TerminalInputDiagnostics::command(const QString &line)
{
    if (m_enabled && m_commandLog)
        m_commandLog(line);
}

void TerminalInputDiagnostics::suppression(const QString &line)
{
    // Not tied to m_enabled, so these lines are logged even with diagnostics off.
    if (m_commandLog)
        m_commandLog(line);
}

void TerminalInputDiagnostics::flush()
{
    // The queue is serial, so once this empty task has run, every fence line posted before it has
    // been handled.
    m_queue->postAndWait([] {});
}

bool TerminalInputDiagnostics::traceArmed() const
{
    // Looked up on every call, so creating or removing the marker takes effect while the app runs.
    return QFileInfo::exists(m_paths.traceArmMarker);
}

void TerminalInputDiagnostics::trace(const QString &line) const
{
    CappedLogFile::append(m_paths.applyTapLog, (line.endsWith(QLatin1Char('\n')) ? line : line + QLatin1Char('\n')).toUtf8());
}
