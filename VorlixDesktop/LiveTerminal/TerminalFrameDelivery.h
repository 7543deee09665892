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
// thread hands them over in order). It writes page calls and nothing else:
// what the frames tell about the pane (geometry, confirmed mode, the font of
// the last initialisation) and the view's state belong to the coordinator.
class TerminalFrameDelivery : public QObject {
    Q_OBJECT
public:
    // What `__termInit` needs besides the ready frame.
    struct PageSettings {
        double fontSize = 13.0;
        bool fixedFontSize = true;
        int historyLimit = 500;
        double scrollSensitivity = 1.5;
        bool operator==(const PageSettings &) const = default;
    };

    TerminalFrameDelivery(PageScriptQueue &queue, QString pageInstanceId, QString paneId, QObject *parent = nullptr);

    // The pane named in write traces from now on.
    void setPaneId(const QString &paneId) { m_paneId = paneId; }

    // Frames. `generation` is the attach generation the frame belongs to;
    // `traceArmed`: whether write tracing is on.
    void ready(int cols, int rows, const QString &mode, qint64 generation, const PageSettings &settings,
               bool traceArmed);
    // An attach asked for this grid: the page takes it and the settings
    // while the first frame is on its way.
    void prepare(int cols, int rows, const PageSettings &settings);
    // An open-latency sample waits for the page's first readable frame.
    void armFirstReadableFrame();
    void output(const QByteArray &bytes, qint64 generation, std::optional<qint64> lastSentSequence);
    void geometry(int cols, int rows);
    void history(const QByteArray &bytes, qint64 generation);
    void historyEnd(qint64 generation);
    void olderHistory(const QByteArray &bytes);
    void olderHistoryEnd(bool atTop, qint64 lines);
    // The mode a pong confirmed.
    void reconcileMode(const QString &mode);
    void mouseMode(bool enabled, qint64 generation);
    void desktopWheelMode(bool enabled, std::optional<bool> alternate, const std::optional<QString> &mouseEncoding,
                          std::optional<bool> applicationCursor, qint64 generation);
    // The same from the JSON object the transport encoded; anything else gives no call.
    void desktopWheelMode(const QByteArray &payloadJson, qint64 generation);
    // A frame of a superseded attach, reported to the page while tracing is armed.
    void traceSupersededFrame(const QString &kind, qint64 sourceGeneration, qint64 byteCount, bool traceArmed);
    // Asks the page to fit its grid to the view again.
    void refit();

    // "#RRGGBB" of the current accent theme.
    static QString accentHex();

private:
    void fileDesktopWheelMode(const QJsonObject &payload, qint64 generation);

    PageScriptQueue &m_queue;
    QString m_pageInstanceId;
    QString m_paneId;
};
