/*
 * Turns JSON text posted by the page into Qt signals, at most one for each message. postMessage
 * parses the text, picks a branch by the string under "e", reads the other fields through small
 * typed readers that refuse a wrong type instead of converting it, and emits. Some branches emit
 * at once, inside the page's call; the others go through later(), which queues the emission on
 * this object's event loop. m_closed is tested on entry and again when a queued turn runs, so
 * close() also silences signals that are already waiting.
 */
#include "TerminalPageBridge.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>
#include <limits>
#include <optional>

namespace {

// A missing key reads as an undefined value, which is not a string, so it gives nullopt just like
// a wrong type. An empty string is present and is returned.
std::optional<QString> stringField(const QJsonObject &body, const char *key)
{
    const QJsonValue value = body.value(QLatin1String(key));
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<int> intField(const QJsonObject &body, const char *key)
{
    const QJsonValue value = body.value(QLatin1String(key));
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // JSON numbers arrive as doubles, and casting one outside int's range is undefined behaviour,
    // so the tests come before the cast. 80.0 gives 80; 80.5 and 3e9 give nullopt.
    if (std::trunc(number) != number || number < std::numeric_limits<int>::min()
        || number > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(number);
}

// Has no failure result: 1, "true" and a missing key all read as false, so a copyMode message
// without "active" reports the mode as off.
bool flagField(const QJsonObject &body, const char *key)
{
    const QJsonValue value = body.value(QLatin1String(key));
    return value.isBool() && value.toBool();
}

} // namespace

// fire is copied into the queued call, so callers capture values, not references to postMessage's
// locals, which are gone by then. Qt drops the call if this object is destroyed first.
template <typename Fire>
void TerminalPageBridge::later(Fire fire)
{
    QMetaObject::invokeMethod(
        this,
        [this, fire]() {
            if (!m_closed)
                fire();
        },
        Qt::QueuedConnection);
}

void TerminalPageBridge::postMessage(const QString &json)
{
    if (m_closed)
        return;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    // Text that does not parse gives a null document, so broken JSON and a bare array both leave
    // here.
    if (!document.isObject())
        return;
    const QJsonObject body = document.object();
    const std::optional<QString> event = stringField(body, "e");
    if (!event)
        return;
    const QString &e = *event;

    if (e == QLatin1String("input")) {
        if (const auto data = stringField(body, "data"))
            Q_EMIT input(data->toUtf8());
    } else if (e == QLatin1String("inputBytes")) {
        const auto data = stringField(body, "data");
        if (!data)
            return;
        // One bad character discards the whole message; the bytes decoded before it are not
        // delivered.
        const auto decoded =
            QByteArray::fromBase64Encoding(data->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (decoded && !decoded.decoded.isEmpty())
            Q_EMIT input(decoded.decoded);
    } else if (e == QLatin1String("pageLoaded")) {
        // A missing context does not drop the message, because the page host leaves its loading
        // state on this signal.
        Q_EMIT pageLoaded(stringField(body, "context").value_or(QStringLiteral("unknown")));
    } else if (e == QLatin1String("firstReadableFrame")) {
        Q_EMIT firstReadableFrame();
    } else if (e == QLatin1String("ready")) {
        // Nothing to do.
    } else if (e == QLatin1String("openUrl")) {
        const auto text = stringField(body, "url");
        if (!text)
            return;
        const QUrl url(*text, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
            Q_EMIT openUrlRequested(url);
    } else if (e == QLatin1String("copyMode")) {
        const bool active = flagField(body, "active");
        later([this, active]() { Q_EMIT copyModeChanged(active); });
    } else if (e == QLatin1String("widthGrow")) {
        later([this]() { Q_EMIT widthGrowRequested(); });
    } else if (e == QLatin1String("requestOlderHistory")) {
        later([this]() { Q_EMIT olderHistoryRequested(); });
    } else if (e == QLatin1String("renderAnomaly")) {
        if (const auto text = stringField(body, "json"))
            later([this, text = *text]() { Q_EMIT renderAnomaly(text); });
    } else if (e == QLatin1String("viewportResize")) {
        const auto cols = intField(body, "cols");
        const auto rows = intField(body, "rows");
        if (cols && rows)
            later([this, c = *cols, r = *rows]() { Q_EMIT viewportResized(c, r); });
    } else if (e == QLatin1String("cursorKeyMode")) {
        const bool active = flagField(body, "active");
        later([this, active]() { Q_EMIT cursorKeyModeChanged(active); });
    } else if (e == QLatin1String("bracketedPasteMode")) {
        const bool active = flagField(body, "active");
        later([this, active]() { Q_EMIT bracketedPasteModeChanged(active); });
    } else if (e == QLatin1String("imeCommit")) {
        if (const auto text = stringField(body, "text"))
            Q_EMIT imeCommitted(*text);
    } else if (e == QLatin1String("compositionBoundary")) {
        const auto kind = stringField(body, "kind");
        // An empty optional equals neither word, so a missing or unknown kind emits nothing.
        if (kind == QLatin1String("start"))
            Q_EMIT compositionStarted();
        else if (kind == QLatin1String("end"))
            Q_EMIT compositionEnded();
    } else if (e == QLatin1String("applyTap")) {
        if (const auto line = stringField(body, "line"))
            Q_EMIT applyTap(*line);
    } else if (e == QLatin1String("contentParity")) {
        if (const auto payload = stringField(body, "payload"))
            Q_EMIT contentParity(*payload);
    } else if (e == QLatin1String("imeDiag")) {
        if (const auto line = stringField(body, "line"))
            Q_EMIT imeDiag(*line);
    } else if (e == QLatin1String("scriptAnswer")) {
        const QJsonValue ticket = body.value(QLatin1String("ticket"));
        // The ticket travels as a double, which holds every whole number exactly only up to 2^53.
        // 0, 1.5 and the string "7" are all dropped.
        const double number = ticket.toDouble(-1);
        // Tickets count up from 1 and stay far below 2^53.
        if (!ticket.isDouble() || std::trunc(number) != number || number < 1 || number > 9007199254740992.0)
            return;
        const QJsonValue value = body.value(QLatin1String("value"));
        Q_EMIT scriptAnswered(quint64(number), value.isNull() || value.isUndefined() ? QVariant() : value.toVariant());
    } else if (e == QLatin1String("copySelection")) {
        if (const auto text = stringField(body, "text"))
            Q_EMIT copySelection(*text);
        else
            Q_EMIT copySelectionInvalid();
    }
}
