/*
 * Turns terminal frames into script calls for the page: TerminalPageCall builds the text of a call
 * and the PageScriptQueue, held by reference, takes it. Nothing is sent or buffered here, so the
 * order in which these methods run is the order in which calls are filed. The attach generation
 * travels in two ways: output and history carry it inside the call, while mouse and wheel modes
 * hand it to the queue beside the call. The two desktopWheelMode overloads meet in
 * fileDesktopWheelMode, which decides whether a payload is filed at all.
 */
#include "TerminalFrameDelivery.h"

#include "PageScriptLiteral.h"
#include "PageScriptQueue.h"
#include "TerminalPageCall.h"

#include <UiKit/ThemeAccentBridge.h>

#include <QJsonDocument>
#include <QJsonObject>

TerminalFrameDelivery::TerminalFrameDelivery(PageScriptQueue &queue, QString pageInstanceId, QString paneId,
                                             QObject *parent)
    : QObject(parent), m_queue(queue), m_pageInstanceId(std::move(pageInstanceId)), m_paneId(std::move(paneId))
{
}

QString TerminalFrameDelivery::accentHex()
{
    // HexRgb leaves out alpha, so the result keeps the form #RRGGBB even for a translucent accent;
    // a name such as #1a2b3c becomes #1A2B3C.
    return colorThemeAccent(ThemeAccentBridge::theme()).name(QColor::HexRgb).toUpper();
}

void TerminalFrameDelivery::ready(int cols, int rows, const QString &mode, qint64 generation,
                                  const PageSettings &settings, bool traceArmed)
{
    const int fontSize = int(settings.fontSize);  // toward zero
    // Filed ahead of init, so the trace setting and the identity it names come before the call
    // that initialises the terminal.
    m_queue.file(TerminalPageCall::setWriteTrace(traceArmed, m_pageInstanceId, m_paneId, generation));
    m_queue.file(TerminalPageCall::init(cols, rows, fontSize, mode, settings.fixedFontSize, settings.historyLimit,
                                        accentHex(), settings.scrollSensitivity));
}

void TerminalFrameDelivery::prepare(int cols, int rows, const PageSettings &settings)
{
    // The font size is cut to a whole number just as in ready(): 13.9 gives 13 in both, so the
    // same settings name the same size before and after the first frame.
    m_queue.file(TerminalPageCall::prepare(cols, rows, int(settings.fontSize), settings.fixedFontSize,
                                           settings.historyLimit, accentHex(), settings.scrollSensitivity));
}

void TerminalFrameDelivery::armFirstReadableFrame()
{
    m_queue.file(TerminalPageCall::armFirstReadableFrame());
}

void TerminalFrameDelivery::output(const QByteArray &bytes, qint64 generation, std::optional<qint64> lastSentSequence)
{
    m_queue.file(TerminalPageCall::write(bytes, generation, false, lastSentSequence));
}

void TerminalFrameDelivery::geometry(int cols, int rows)
{
    m_queue.file(TerminalPageCall::resize(cols, rows));
}

void TerminalFrameDelivery::history(const QByteArray &bytes, qint64 generation)
{
    m_queue.file(TerminalPageCall::historyChunk(bytes, generation, false));
}

void TerminalFrameDelivery::historyEnd(qint64 generation)
{
    m_queue.file(TerminalPageCall::historyEnd(generation, false));
}

void TerminalFrameDelivery::olderHistory(const QByteArray &bytes)
{
    m_queue.file(TerminalPageCall::olderChunk(bytes));
}

void TerminalFrameDelivery::olderHistoryEnd(bool atTop, qint64 lines)
{
    m_queue.file(TerminalPageCall::olderEnd(atTop, lines));
}

void TerminalFrameDelivery::reconcileMode(const QString &mode)
{
    m_queue.file(TerminalPageCall::reconcileMode(mode));
}

void TerminalFrameDelivery::mouseMode(bool enabled, qint64 generation)
{
    // The generation is an argument of file() here and not part of the script, unlike in output().
    m_queue.file(TerminalPageCall::setMouseMode(enabled), generation);
}

void TerminalFrameDelivery::desktopWheelMode(bool enabled, std::optional<bool> alternate,
                                             const std::optional<QString> &mouseEncoding,
                                             std::optional<bool> applicationCursor, qint64 generation)
{
    // An optional value that is not known gets no key, which keeps "unknown" apart from false.
    // Without `alternate` the payload goes no further than fileDesktopWheelMode, so enabled alone
    // files no call.
    QJsonObject payload{{QStringLiteral("enabled"), enabled}};
    if (alternate)
        payload.insert(QStringLiteral("alternate"), *alternate);
    if (mouseEncoding)
        payload.insert(QStringLiteral("mouseEncoding"), *mouseEncoding);
    if (applicationCursor)
        payload.insert(QStringLiteral("applicationCursor"), *applicationCursor);
    fileDesktopWheelMode(payload, generation);
}

void TerminalFrameDelivery::desktopWheelMode(const QByteArray &payloadJson, qint64 generation)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(payloadJson, &error);
    // Text that does not parse, and valid JSON with another top level such as [1], end here
    // without a call.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return;
    fileDesktopWheelMode(document.object(), generation);
}

void TerminalFrameDelivery::fileDesktopWheelMode(const QJsonObject &payload, qint64 generation)
{
    // Only a payload that says which screen the pane shows tells the page anything.
    if (!payload.value(QStringLiteral("alternate")).isBool())
        return;
    // Written afresh from the parsed object, so the page gets an object literal and nothing else.
    m_queue.file(TerminalPageCall::setDesktopWheelMode(PageScriptLiteral::json(payload)), generation);
}

void TerminalFrameDelivery::traceSupersededFrame(const QString &kind, qint64 sourceGeneration, qint64 byteCount,
                                                 bool traceArmed)
{
    if (!traceArmed)
        return;
    // Both generations go into the call: the one the late frame came from and the one the queue
    // holds now.
    m_queue.file(TerminalPageCall::traceSupersededFrame(kind, sourceGeneration, m_queue.generation(), byteCount));
}

void TerminalFrameDelivery::refit()
{
    m_queue.file(TerminalPageCall::refit());
}
