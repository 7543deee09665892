#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>

// The page's side of the "termHost" bridge: each message the terminal page
// posts arrives here as the JSON text of one object and leaves as one typed
// signal. A message that is not an object, lacks a string "e", names an event
// this bridge does not know (names compare exactly) or lacks a required field
// of the right type is ignored. Signals marked "later" are emitted on a later
// turn of the event loop, and not at all once the bridge is closed.
//
// This object is published to the page on the view's web channel; its only
// method the page can call is postMessage. Main thread only.
class TerminalPageBridge : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    Q_INVOKABLE void postMessage(const QString &json);

    // Teardown: nothing more is dispatched.
    void close() { m_closed = true; }
    bool isClosed() const { return m_closed; }

Q_SIGNALS:
    // "input" (the text as UTF-8) and "inputBytes" (strict base64).
    void input(const QByteArray &bytes);
    void pageLoaded(const QString &context);
    void firstReadableFrame();
    // "openUrl" with an http or https address; whether it opens is the view's decision.
    void openUrlRequested(const QUrl &url);
    void copyModeChanged(bool active);             // later
    void widthGrowRequested();                     // later
    void olderHistoryRequested();                  // later
    void renderAnomaly(const QString &json);       // later
    void viewportResized(int cols, int rows);      // later
    void cursorKeyModeChanged(bool active);        // later
    void bracketedPasteModeChanged(bool active);   // later
    void imeCommitted(const QString &text);
    void compositionStarted();
    void compositionEnded();
    void applyTap(const QString &line);
    void contentParity(const QString &payload);
    void imeDiag(const QString &line);
    void copySelection(const QString &text);
    // "copySelection" without its text.
    void copySelectionInvalid();
    // "scriptAnswer": the value of the script run as `ticket` (invalid for null).
    void scriptAnswered(quint64 ticket, const QVariant &value);

private:
    template <typename Fire>
    void later(Fire fire);

    bool m_closed = false;
};
