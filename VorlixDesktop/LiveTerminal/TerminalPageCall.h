#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// One call of a window function of the terminal page, its arguments already
// written as script values (PageScriptLiteral). Bytes stay raw until the call
// is written out, so consecutive writes can be joined and long ones cut.
//
// A call is written as an entry of a batch run by the page's batch runner:
// in script, `["name", [args]]` with the bytes as base64; on the page stream,
// the same as JSON text without the bytes, which travel raw. A call whose
// value is wanted is written as a single expression. Calls of a function the
// page lacks do nothing.
class TerminalPageCall {
public:
    enum class Form {
        Call,          // window.name && window.name(args)
        TrueProperty,  // window.name === true
        JsonResult,    // JSON.stringify(window.name ? window.name(args) : null)
        Value,         // window.name
    };

    // Queued calls.
    static TerminalPageCall setWriteTrace(bool armed, const QString &pageInstanceId, const QString &paneId,
                                          qint64 generation);
    static TerminalPageCall init(int cols, int rows, int fontSize, const QString &mode, bool fixedFontSize,
                                 int historyLimit, const QString &accent, double scrollSensitivity);
    // The grid and settings of an attach on its way, applied ahead of its first frame.
    static TerminalPageCall prepare(int cols, int rows, int fontSize, bool fixedFontSize, int historyLimit,
                                    const QString &accent, double scrollSensitivity);
    static TerminalPageCall armFirstReadableFrame();
    static TerminalPageCall write(const QByteArray &bytes, qint64 generation, bool superseded,
                                  std::optional<qint64> lastSentSequence);
    static TerminalPageCall resize(int cols, int rows);
    static TerminalPageCall historyChunk(const QByteArray &bytes, qint64 generation, bool superseded);
    static TerminalPageCall historyEnd(qint64 generation, bool superseded);
    static TerminalPageCall olderChunk(const QByteArray &bytes);
    static TerminalPageCall olderEnd(bool atTop, qint64 lines);
    static TerminalPageCall reconcileMode(const QString &mode);
    static TerminalPageCall setMouseMode(bool enabled);
    // `payloadJson`: one JSON object, written as it is.
    static TerminalPageCall setDesktopWheelMode(const QString &payloadJson);
    static TerminalPageCall traceSupersededFrame(const QString &kind, qint64 sourceGeneration,
                                                 qint64 currentGeneration, qint64 byteCount);
    static TerminalPageCall traceNativeInput(qint64 sequence, const QString &source);
    static TerminalPageCall refit();
    // Immediate.
    static TerminalPageCall setImeArmed(bool armed);
    // Direct, value wanted.
    static TerminalPageCall getSelection();
    static TerminalPageCall setCopyMode(bool active);
    static TerminalPageCall imeDebugDump();
    static TerminalPageCall metricsSettled();
    static TerminalPageCall measureAttachGeometry(double width, double height, double fontSize);

    // Any other function of the page, with arguments written by PageScriptLiteral.
    static TerminalPageCall function(const QString &name, QStringList arguments = {}, Form form = Form::Call);

    const QString &name() const { return m_name; }
    Form form() const { return m_form; }
    // The arguments after the bytes, as written.
    const QStringList &arguments() const { return m_arguments; }
    bool hasBytes() const { return m_hasBytes; }
    const QByteArray &bytes() const { return m_bytes; }

    // Two neighbouring calls with the same non-empty key become one: the bytes
    // joined, the later call's other arguments kept.
    bool canJoin(const TerminalPageCall &next) const;
    void join(const TerminalPageCall &next);
    // Splits off the first `maxBytes` bytes as a call of their own.
    TerminalPageCall takeFront(qsizetype maxBytes);

    // Length of the written entry, bytes as base64 included.
    qsizetype writtenSize() const;
    // `["name", [args]]`, the bytes first as base64 (script).
    QString batchEntry() const;
    // `["name",[args]]` as JSON, without the bytes (page stream).
    QString jsonEntry() const;
    // The expression of `form()`.
    QString expression() const;

    bool operator==(const TerminalPageCall &) const = default;

private:
    TerminalPageCall(QString name, QStringList arguments, Form form = Form::Call);
    static TerminalPageCall withBytes(QString name, const QByteArray &bytes, QStringList arguments, QString joinKey);
    QString writtenArguments() const;

    QString m_name;
    QStringList m_arguments;
    Form m_form = Form::Call;
    bool m_hasBytes = false;
    QByteArray m_bytes;
    QString m_joinKey;
};
