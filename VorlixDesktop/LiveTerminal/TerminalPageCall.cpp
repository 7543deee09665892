/*
 * Builds calls to functions of the terminal page and writes them out as text. The factories fix
 * each function's name and argument order and turn values into script text at once; bytes stay
 * raw, stored by withBytes together with the key that lets neighbours merge. Calls that canJoin()
 * accepts can be merged with join(), long ones cut with takeFront() and their size taken with
 * writtenSize(). The last step is one of three writers: batchEntry() for script, jsonEntry() for
 * the stream, expression() for a call run on its own.
 */
#include "TerminalPageCall.h"

#include "PageScriptLiteral.h"

#include <QRegularExpression>

namespace PL = PageScriptLiteral;

TerminalPageCall::TerminalPageCall(QString name, QStringList arguments, Form form)
    : m_name(std::move(name)), m_arguments(std::move(arguments)), m_form(form)
{
}

// The bytes are kept apart from the arguments, and m_hasBytes, not their length, decides whether
// they are written. A call with empty bytes therefore still writes an empty first argument in
// script.
TerminalPageCall TerminalPageCall::withBytes(QString name, const QByteArray &bytes, QStringList arguments,
                                             QString joinKey)
{
    TerminalPageCall call(std::move(name), std::move(arguments));
    call.m_hasBytes = true;
    call.m_bytes = bytes;
    call.m_joinKey = std::move(joinKey);
    return call;
}

// A refused name does not fail here: the call keeps an empty name, and expression() then gives
// undefined. The name is pasted unquoted after "window.", which is why something like "a.b" is
// refused.
TerminalPageCall TerminalPageCall::function(const QString &name, QStringList arguments, Form form)
{
    // Only plain identifiers name a function; anything else names nothing.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_$][A-Za-z0-9_$]*$"));
    return TerminalPageCall(identifier.match(name).hasMatch() ? name : QString(), std::move(arguments), form);
}

TerminalPageCall TerminalPageCall::setWriteTrace(bool armed, const QString &pageInstanceId, const QString &paneId,
                                                 qint64 generation)
{
    return TerminalPageCall(QStringLiteral("__termSetWriteTrace"),
                            {PL::boolean(armed), PL::string(pageInstanceId), PL::string(paneId), PL::integer(generation),
                             PL::string(QStringLiteral("mac-ready"))});
}

// The page takes these by position, so this order must match its script. The constants fill
// positions that callers cannot set; undefined in the tenth lets a script parameter fall back to
// its default.
TerminalPageCall TerminalPageCall::init(int cols, int rows, int fontSize, const QString &mode, bool fixedFontSize,
                                        int historyLimit, const QString &accent, double scrollSensitivity)
{
    return TerminalPageCall(QStringLiteral("__termInit"),
                            {PL::integer(cols), PL::integer(rows), PL::integer(fontSize), PL::boolean(true),
                             PL::string(mode), PL::boolean(fixedFontSize), PL::integer(historyLimit), PL::boolean(true),
                             PL::string(accent), QStringLiteral("undefined"), PL::decimal(scrollSensitivity),
                             PL::boolean(true)});
}

// The order differs from init(): fixedFontSize follows fontSize directly, with no constant or mode
// between them, so the two lists cannot be swapped.
TerminalPageCall TerminalPageCall::prepare(int cols, int rows, int fontSize, bool fixedFontSize, int historyLimit,
                                           const QString &accent, double scrollSensitivity)
{
    return TerminalPageCall(QStringLiteral("__termPrepare"),
                            {PL::integer(cols), PL::integer(rows), PL::integer(fontSize), PL::boolean(fixedFontSize),
                             PL::integer(historyLimit), PL::string(accent), PL::decimal(scrollSensitivity)});
}

TerminalPageCall TerminalPageCall::armFirstReadableFrame()
{
    return TerminalPageCall(QStringLiteral("__armFirstReadableFrame"), {});
}

// The key holds the generation and the superseded flag, so "w 7 false" joins another "w 7 false"
// but not "w 8 false". lastSentSequence is left out of it: writes that differ only there still
// join, and the later value is kept.
TerminalPageCall TerminalPageCall::write(const QByteArray &bytes, qint64 generation, bool superseded,
                                         std::optional<qint64> lastSentSequence)
{
    const QString generationText = PL::integer(generation);
    const QString supersededText = PL::boolean(superseded);
    return withBytes(QStringLiteral("__termWrite"), bytes,
                     {generationText, supersededText, PL::integerOrNull(lastSentSequence)},
                     QStringLiteral("w ") + generationText + QLatin1Char(' ') + supersededText);
}

TerminalPageCall TerminalPageCall::resize(int cols, int rows)
{
    return TerminalPageCall(QStringLiteral("__termResize"), {PL::integer(cols), PL::integer(rows)});
}

// The "h" keeps history from joining live writes of the same generation, which go to another page
// function.
TerminalPageCall TerminalPageCall::historyChunk(const QByteArray &bytes, qint64 generation, bool superseded)
{
    const QString generationText = PL::integer(generation);
    const QString supersededText = PL::boolean(superseded);
    return withBytes(QStringLiteral("__termHistoryChunk"), bytes, {generationText, supersededText},
                     QStringLiteral("h ") + generationText + QLatin1Char(' ') + supersededText);
}

TerminalPageCall TerminalPageCall::historyEnd(qint64 generation, bool superseded)
{
    return TerminalPageCall(QStringLiteral("__termHistoryEnd"), {PL::integer(generation), PL::boolean(superseded)});
}

// With no generation to tell chunks apart, one fixed key lets any two neighbouring older chunks
// join.
TerminalPageCall TerminalPageCall::olderChunk(const QByteArray &bytes)
{
    return withBytes(QStringLiteral("__termOlderChunk"), bytes, {}, QStringLiteral("o"));
}

TerminalPageCall TerminalPageCall::olderEnd(bool atTop, qint64 lines)
{
    return TerminalPageCall(QStringLiteral("__termOlderEnd"), {PL::boolean(atTop), PL::integer(lines)});
}

TerminalPageCall TerminalPageCall::reconcileMode(const QString &mode)
{
    return TerminalPageCall(QStringLiteral("__reconcileMode"), {PL::string(mode)});
}

TerminalPageCall TerminalPageCall::setMouseMode(bool enabled)
{
    return TerminalPageCall(QStringLiteral("__setMouseMode"), {PL::boolean(enabled)});
}

// The payload is pasted in unquoted, so it must be valid JSON before it gets here; a broken one
// would spoil the syntax of the whole batch around it.
TerminalPageCall TerminalPageCall::setDesktopWheelMode(const QString &payloadJson)
{
    return TerminalPageCall(QStringLiteral("__setDesktopWheelMode"), {payloadJson});
}

TerminalPageCall TerminalPageCall::traceSupersededFrame(const QString &kind, qint64 sourceGeneration,
                                                        qint64 currentGeneration, qint64 byteCount)
{
    return TerminalPageCall(QStringLiteral("__termTraceSupersededFrame"),
                            {PL::string(kind), PL::integer(sourceGeneration), PL::integer(currentGeneration),
                             PL::integer(byteCount)});
}

TerminalPageCall TerminalPageCall::traceNativeInput(qint64 sequence, const QString &source)
{
    return TerminalPageCall(QStringLiteral("__termTraceNativeInput"),
                            {PL::integer(sequence), PL::string(source), PL::string(QStringLiteral("send"))});
}

TerminalPageCall TerminalPageCall::refit()
{
    return TerminalPageCall(QStringLiteral("__refit"), {});
}

TerminalPageCall TerminalPageCall::setImeArmed(bool armed)
{
    return TerminalPageCall(QStringLiteral("__setImeArmed"), {PL::boolean(armed)});
}

TerminalPageCall TerminalPageCall::getSelection()
{
    return TerminalPageCall(QStringLiteral("__termGetSelection"), {});
}

TerminalPageCall TerminalPageCall::setCopyMode(bool active)
{
    return TerminalPageCall(QStringLiteral("__setCopyMode"), {PL::boolean(active)});
}

TerminalPageCall TerminalPageCall::imeDebugDump()
{
    return TerminalPageCall(QStringLiteral("__imeDebugDump"), {});
}

// Reads a property and calls nothing. The strict comparison turns a flag the page has not set yet
// into false.
TerminalPageCall TerminalPageCall::metricsSettled()
{
    return TerminalPageCall(QStringLiteral("__metricsSettledFlag"), {}, Form::TrueProperty);
}

TerminalPageCall TerminalPageCall::measureAttachGeometry(double width, double height, double fontSize)
{
    return TerminalPageCall(QStringLiteral("__measureAttachGeometry"),
                            {PL::decimal(width), PL::decimal(height), PL::decimal(fontSize)}, Form::JsonResult);
}

// Names are not compared, because the letter that starts each key already tells the functions
// apart. Two empty keys would compare equal, hence the separate test. A call without bytes joins
// nothing on either side.
bool TerminalPageCall::canJoin(const TerminalPageCall &next) const
{
    return m_hasBytes && next.m_hasBytes && !m_joinKey.isEmpty() && m_joinKey == next.m_joinKey;
}

// Checks nothing itself: ask canJoin() first, and pass the call that directly follows this one,
// since the bytes are appended in that order.
void TerminalPageCall::join(const TerminalPageCall &next)
{
    m_bytes += next.m_bytes;
    m_arguments = next.m_arguments;
}

// Both parts keep the same arguments and key. With 10 bytes and maxBytes 4, the returned call
// holds the first 4 and this one the last 6; if maxBytes covers everything, this call remains with
// empty bytes.
TerminalPageCall TerminalPageCall::takeFront(qsizetype maxBytes)
{
    TerminalPageCall front = *this;
    front.m_bytes = m_bytes.left(maxBytes);
    m_bytes.remove(0, maxBytes);
    return front;
}

qsizetype TerminalPageCall::writtenSize() const
{
    // The 8 stands for the quotes, brackets and separator around the name and the argument list.
    qsizetype size = m_name.size() + 8;
    for (const QString &argument : m_arguments)
        size += argument.size() + 1;
    // Base64 writes 4 characters for each started group of 3 bytes, so the size is known without
    // encoding: 10 bytes give (10 + 2) / 3 * 4 = 16, with the division rounding down.
    if (m_hasBytes)
        size += (m_bytes.size() + 2) / 3 * 4 + 3;
    return size;
}

// Bytes go first, as page functions that take them expect them in that position.
QString TerminalPageCall::writtenArguments() const
{
    QStringList all;
    all.reserve(m_arguments.size() + 1);
    if (m_hasBytes)
        all << PL::base64(m_bytes);
    all << m_arguments;
    return all.join(QLatin1String(", "));
}

QString TerminalPageCall::batchEntry() const
{
    return QLatin1Char('[') + PL::string(m_name) + QLatin1String(", [") + writtenArguments() + QLatin1String("]]");
}

QString TerminalPageCall::jsonEntry() const
{
    // Every argument is written as JSON already, but for the one value JSON
    // lacks, which the page reads as absent either way.
    QStringList arguments = m_arguments;
    // The pattern is anchored, so only the bare word changes. A string argument carries its quotes
    // and does not match, even if its text is undefined.
    arguments.replaceInStrings(QRegularExpression(QStringLiteral("^undefined$")), QStringLiteral("null"));
    return QLatin1Char('[') + PL::string(m_name) + QLatin1String(",[") + arguments.join(QLatin1Char(','))
        + QLatin1String("]]");
}

// Testing the member before calling it keeps a page without that function from throwing. refit()
// becomes "window.__refit && window.__refit()".
QString TerminalPageCall::expression() const
{
    // Without a name the text would end in "window.", which is a syntax error.
    if (m_name.isEmpty())
        return QStringLiteral("undefined");
    const QString member = QLatin1String("window.") + m_name;
    switch (m_form) {
    case Form::TrueProperty:
        return member + QLatin1String(" === true");
    case Form::Value:
        return member;
    case Form::JsonResult:
        return QLatin1String("JSON.stringify(") + member + QLatin1String(" ? ") + member + QLatin1Char('(')
            + writtenArguments() + QLatin1String(") : null)");
    case Form::Call:
        break;
    }
    return member + QLatin1String(" && ") + member + QLatin1Char('(') + writtenArguments() + QLatin1Char(')');
}
