#include "StorageToolRun.h"

#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/TerminalEnvironment.h>

#include <QCoro/QCoroSignal>

#include <QPointer>
#include <QStringDecoder>

namespace {

constexpr int kGraceMs = 5000;

std::optional<QString> strictUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

StorageToolRun::StorageToolRun(QString program, QStringList arguments, Limits limits, QObject *parent)
    : QObject(parent), m_program(std::move(program)), m_arguments(std::move(arguments)), m_limits(limits)
{
    m_idle.setSingleShot(true);
    m_total.setSingleShot(true);
    m_grace.setSingleShot(true);
    connect(&m_idle, &QTimer::timeout, this, [this] { expire(Limit::Idle); });
    connect(&m_total, &QTimer::timeout, this, [this] { expire(Limit::Total); });
    connect(&m_grace, &QTimer::timeout, &m_process, &QProcess::kill);
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &StorageToolRun::readOutput);
    connect(&m_process, &QProcess::readyReadStandardError, this, &StorageToolRun::readErrors);
    connect(&m_process, &QProcess::finished, this, &StorageToolRun::finish);
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        m_launchError = m_process.errorString();
        finish();
    });
}

StorageToolRun::~StorageToolRun()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(1000);
    }
}

QProcessEnvironment StorageToolRun::environment()
{
    QProcessEnvironment env = TerminalEnvironment::sanitized(QProcessEnvironment::systemEnvironment());
    const QString path = env.contains(QStringLiteral("PATH")) ? env.value(QStringLiteral("PATH"))
                                                              : QStringLiteral("/usr/bin:/bin:/usr/sbin:/sbin");
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/local/bin:") + path);
    return DesktopIsolation::childEnvironment(env);
}

QCoro::Task<StorageToolRun::Result> StorageToolRun::run()
{
    QPointer<StorageToolRun> self(this);
    m_process.setProgram(m_program);
    m_process.setArguments(m_arguments);
    m_process.setProcessEnvironment(environment());
    m_process.setStandardInputFile(QProcess::nullDevice());
    m_idle.start(m_limits.idle);
    m_total.start(m_limits.total);
    m_process.start();
    if (!m_ended)
        co_await qCoro(this, &StorageToolRun::ended);
    Result result;
    if (!self)
        co_return result;
    if (!m_launchError.isEmpty()) {
        result.standardError = QStringLiteral("launch failed: ") + m_launchError;
        co_return result;
    }
    result.standardOutput = strictUtf8(m_output).value_or(QString());
    result.endedBy = m_endedBy;
    if (result.timedOut())
        co_return result;
    result.standardError = strictUtf8(m_errors).value_or(QString());
    result.exitCode = m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    co_return result;
}

void StorageToolRun::readOutput()
{
    const QByteArray chunk = m_process.readAllStandardOutput();
    if (chunk.isEmpty())
        return;
    m_idle.start(m_limits.idle);
    m_output += chunk;
    m_pending += chunk;
    takeLines(false);
}

void StorageToolRun::readErrors()
{
    const QByteArray chunk = m_process.readAllStandardError();
    if (chunk.isEmpty())
        return;
    m_idle.start(m_limits.idle);
    m_errors += chunk;
}

void StorageToolRun::takeLines(bool atEnd)
{
    qsizetype newline;
    while ((newline = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(newline);
        m_pending.remove(0, newline + 1);
        if (const auto text = strictUtf8(line))
            Q_EMIT lineRead(*text);
    }
    if (atEnd && !m_pending.isEmpty()) {
        const auto text = strictUtf8(m_pending);
        if (text && !text->trimmed().isEmpty())
            Q_EMIT lineRead(*text);
        m_pending.clear();
    }
}

void StorageToolRun::expire(Limit limit)
{
    if (m_ended || m_process.state() == QProcess::NotRunning)
        return;
    m_endedBy = limit;
    m_idle.stop();
    m_total.stop();
    m_process.terminate();
    m_grace.start(kGraceMs);
}

void StorageToolRun::finish()
{
    if (m_ended)
        return;
    m_idle.stop();
    m_total.stop();
    m_grace.stop();
    // What is still in the pipes comes before the end.
    readOutput();
    readErrors();
    takeLines(true);
    m_ended = true;
    Q_EMIT ended();
}
