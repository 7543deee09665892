/*
 * Captures the start of a pane open and later builds the two things sent about it: the attach
 * context and the closing report. Both carry the same openId, which ties them together. Durations
 * rest on the monotonic clock, while the UTC texts give the wall-clock time beside it.
 */
#include "TerminalOpenSample.h"

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QUuid>

#include <charconv>
#include <chrono>

TerminalOpenSample TerminalOpenSample::start(const QString &reason, const QString &clientBuild)
{
    TerminalOpenSample sample;
    // Read before the id and date text are made, so that their cost counts towards the measured
    // open.
    sample.tapAtMonotonicMs = monotonicNowMs();
    sample.openId = QUuid::createUuid().toString(QUuid::Id128).toUpper();
    sample.clientTapAtUtc = utcNow();
    sample.clientBuild = clientBuild;
    sample.reason = reason;
    return sample;
}

// The override replaces just openReason; the id and tap times stay those of the original open.
QMap<QString, QString> TerminalOpenSample::context(const std::optional<QString> &reasonOverride) const
{
    return {
        {QStringLiteral("openId"), openId},
        {QStringLiteral("parentOpenId"), openId},
        {QStringLiteral("tapAtMonotonicMs"), shortestDecimal(tapAtMonotonicMs)},
        {QStringLiteral("clientTapAtUtc"), clientTapAtUtc},
        {QStringLiteral("clientBuild"), clientBuild},
        {QStringLiteral("clientPlatform"), QString::fromLatin1(clientPlatform)},
        {QStringLiteral("openReason"), reasonOverride.value_or(reason)},
    };
}

// The first-readable times are read during this call, so it must run when that frame appears. It
// leaves `reported` unchanged; TerminalOpenSelection::markReported sets that on the selected
// sample.
QByteArray TerminalOpenSample::completionFrame() const
{
    nlohmann::json report{
        {"openId", openId.toStdString()},
        {"clientFirstReadableFrameMonotonicMs", monotonicNowMs()},
        {"clientFirstReadableAtUtc", utcNow().toStdString()},
    };
    if (firstReceiveAtUtc)
        report["clientFirstReceiveAtUtc"] = firstReceiveAtUtc->toStdString();
    QByteArray frame(1, char(18));
    try {
        frame.append(QByteArray::fromStdString(report.dump()));
    } catch (const nlohmann::json::exception &) {
        // An unserialisable report still ends the sample: the bare opcode.
    }
    return frame;
}

double TerminalOpenSample::monotonicNowMs()
{
    using namespace std::chrono;
    // The clock's epoch is arbitrary, so a value has meaning only in comparison with others from
    // the same clock.
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

QString TerminalOpenSample::utcNow()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

QString TerminalOpenSample::shortestDecimal(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    if (result.ec != std::errc())
        return QString::number(value, 'g', 17);
    QString text = QString::fromLatin1(buffer, int(result.ptr - buffer));
    // to_chars writes 1234.0 as "1234", which becomes "1234.0" here. Text with a point or exponent
    // stays as it is, and the letters n and i keep "nan" and "inf" from gaining a suffix.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char('n'))
        && !text.contains(QLatin1Char('i')))
        text += QStringLiteral(".0");
    return text;
}
