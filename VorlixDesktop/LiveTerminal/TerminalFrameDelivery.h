#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <optional>
#include <utility>

class PageScriptQueue;

// Turns the frames of the current attach into calls of the terminal page
// (one per terminal view, main thread: whoever receives frames on another
// thread hands them over in order). It keeps what the frames tell about the
// pane (geometry, confirmed mode, the font of the last initialisation) and
// reports what the surface shows through signals. Error and exit frames and
// the reconnecting notice change only the view's state, which its owner sets.
class TerminalFrameDelivery : public QObject {
    Q_OBJECT
public:
    // What `__termInit` needs besides the ready frame; the view keeps it current.
    struct PageSettings {
        double fontSize = 13.0;
        bool fixedFontSize = true;
        int historyLimit = 500;
        double scrollSensitivity = 1.5;
        bool operator==(const PageSettings &) const = default;
    };
    struct FontSignature {
        double fontSize = 0;
        bool fixedFontSize = true;
        bool operator==(const FontSignature &) const = default;
    };
    struct Geometry {
        int cols = 0;
        int rows = 0;
        bool operator==(const Geometry &) const = default;
    };

    TerminalFrameDelivery(PageScriptQueue &queue, QString pageInstanceId, QString paneId, QObject *parent = nullptr);

    void setPageSettings(const PageSettings &settings) { m_settings = settings; }
    const PageSettings &pageSettings() const { return m_settings; }

    // Frames. `generation` is the attach generation the frame belongs to.
    // `traceArmed`: whether write tracing is on; `armFirstReadableFrame`: an
    // open-latency sample waits for the first readable frame.
    void ready(int cols, int rows, const QString &mode, qint64 generation, bool traceArmed, bool armFirstReadableFrame);
    void output(const QByteArray &bytes, qint64 generation, std::optional<qint64> lastSentSequence);
    void geometry(int cols, int rows);
    void history(const QByteArray &bytes, qint64 generation);
    void historyEnd(qint64 generation);
    void olderHistory(const QByteArray &bytes);
    void olderHistoryEnd(bool atTop, qint64 lines);
    void pong(const QString &mode);
    void mouseMode(bool enabled, qint64 generation);
    void desktopWheelMode(bool enabled, std::optional<bool> alternate, const std::optional<QString> &mouseEncoding,
                          std::optional<bool> applicationCursor, qint64 generation);
    // The same from the JSON object the transport encoded; anything else gives no call.
    void desktopWheelMode(const QByteArray &payloadJson, qint64 generation);
    // A frame of a superseded attach, reported to the page while tracing is armed.
    void traceSupersededFrame(const QString &kind, qint64 sourceGeneration, qint64 byteCount, bool traceArmed);
    // Asks the page to fit its grid to the view again.
    void refit();

    const QString &lastConfirmedMode() const { return m_lastConfirmedMode; }
    std::optional<Geometry> lastKnownGeometry() const { return m_lastKnownGeometry; }
    int lastKnownCols() const { return m_lastKnownCols; }
    std::optional<FontSignature> lastAttachFontSignature() const { return m_lastAttachFontSignature; }

    // "#RRGGBB" of the current accent theme.
    static QString accentHex();

Q_SIGNALS:
    // The pane is shown at this size in this mode.
    void readyState(int cols, int rows, const QString &mode);
    // The peer confirmed "owned" or "takeover" (ready or pong frame).
    void authoritativeMode(const QString &mode);
    // The terminal should take the keyboard focus (after a ready frame).
    void focusRequested();

private:
    void fileDesktopWheelMode(const QJsonObject &payload, qint64 generation);

    PageScriptQueue &m_queue;
    QString m_pageInstanceId;
    QString m_paneId;
    PageSettings m_settings;
    QString m_lastConfirmedMode = QStringLiteral("takeover");
    std::optional<Geometry> m_lastKnownGeometry;
    int m_lastKnownCols = 80;
    std::optional<FontSignature> m_lastAttachFontSignature;
};
