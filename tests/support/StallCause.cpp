#include "StallCause.h"

#include "TestTime.h"

#include <QFile>
#include <QRegularExpression>

#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr auto kSampleEvery = std::chrono::milliseconds(20);

// The second field of /proc/<pid>/task/<tid>/schedstat: nanoseconds spent
// runnable but waiting on a run queue.
std::optional<qint64> readRunDelay(const QByteArray &path)
{
    FILE *file = std::fopen(path.constData(), "re");
    if (!file)
        return std::nullopt;
    unsigned long long onCpu = 0;
    unsigned long long waiting = 0;
    const int read = std::fscanf(file, "%llu %llu", &onCpu, &waiting);
    std::fclose(file);
    if (read != 2)
        return std::nullopt;
    return qint64(waiting);
}

} // namespace

StallCause::StallCause(qint64 pid) : m_thread([this, pid] { sampleUntilStopped(pid); }) {}

StallCause::~StallCause()
{
    m_stop = true;
    m_thread.join();
}

void StallCause::sampleUntilStopped(qint64 pid)
{
    const QByteArray path = "/proc/" + QByteArray::number(pid) + "/task/" + QByteArray::number(pid) + "/schedstat";
    while (!m_stop) {
        if (const std::optional<qint64> delay = readRunDelay(path)) {
            QMutexLocker lock(&m_lock);
            m_samples.append({QDateTime::currentMSecsSinceEpoch(), *delay});
        }
        std::this_thread::sleep_for(kSampleEvery);
    }
}

std::optional<double> StallCause::mostWait(double seconds, qint64 endFrom, qint64 endTo) const
{
    QMutexLocker lock(&m_lock);
    const qint64 span = qint64(seconds * 1000);
    std::optional<double> most;
    qsizetype start = 0;
    for (qsizetype end = 0; end < m_samples.size(); ++end) {
        const Sample &last = m_samples.at(end);
        if (last.utcMs < endFrom || last.utcMs > endTo)
            continue;
        // The latest sample at or before the window's start: the window it
        // measures is at least as long as the silence.
        while (start + 1 < end && m_samples.at(start + 1).utcMs <= last.utcMs - span)
            ++start;
        const Sample &first = m_samples.at(start);
        if (first.utcMs > last.utcMs - span)
            continue;
        const double wait = double(last.runDelayNs - first.runDelayNs) / 1e9;
        if (!most || wait > *most)
            most = wait;
    }
    return most;
}

QString StallCause::ownStalls(const QString &hangLog) const
{
    static const QRegularExpression detected(
        QStringLiteral("MAIN-THREAD HANG DETECTED at (\\S+) \\(unresponsive ≥(\\d+)ms"));
    static const QRegularExpression recovered(QStringLiteral("MAIN-THREAD HANG RECOVERED after ([0-9.]+)s at (\\S+) "));
    QString own;
    const auto judge = [&](double seconds, qint64 endFrom, qint64 endTo, const QString &line) {
        // Under a sanitizer the app's own code runs TestTime::scale() times slower: a second of
        // start-up work takes that many.
        const std::optional<double> wait = mostWait(seconds, endFrom, endTo);
        if ((wait || TestTime::scale() > 1) && seconds - wait.value_or(0.0) < threshold * TestTime::scale())
            return;
        own += line + QStringLiteral(" — waited for a CPU ")
            + (wait ? QString::number(qint64(*wait * 1000)) + QStringLiteral(" ms") : QStringLiteral("(not measured)"))
            + QLatin1Char('\n');
    };
    // The capture's report is written after its stack is sampled, so a
    // recovery line may come first.
    qsizetype detections = 0;
    qsizetype recoveries = 0;
    qint64 lastDetectedMs = 0;
    for (const QString &line : hangLog.split(QLatin1Char('\n'))) {
        if (const QRegularExpressionMatch match = detected.match(line); match.hasMatch()) {
            ++detections;
            lastDetectedMs = qMax(lastDetectedMs, QDateTime::fromString(match.captured(1), Qt::ISODate).toMSecsSinceEpoch());
        } else if (const QRegularExpressionMatch match = recovered.match(line); match.hasMatch()) {
            ++recoveries;
            // The time has whole seconds and the length a tenth: the silence
            // ended somewhere in that second, and may be up to 0.05 s longer.
            const double seconds = match.captured(1).toDouble() + 0.05;
            const qint64 at = QDateTime::fromString(match.captured(2), Qt::ISODate).toMSecsSinceEpoch();
            judge(seconds, at, at + 1000, line);
        }
    }
    if (detections > recoveries) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // Still silent: from a second before its detection to now.
        judge(double(now - lastDetectedMs) / 1000.0, now - 100, now, QStringLiteral("a hang detected and not recovered"));
    }
    return own;
}

QStringList StallCause::aheadOfOtherWork()
{
    rlimit limit{};
    const bool mayRaise = ::geteuid() == 0 || (::getrlimit(RLIMIT_NICE, &limit) == 0 && limit.rlim_cur >= 30);
    if (!mayRaise)
        return {};
    return {QStringLiteral("nice"), QStringLiteral("-n"), QStringLiteral("-10")};
}
