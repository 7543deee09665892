#pragma once

#include <LiveTerminalCore/TerminalEndReason.h>

#include <QDateTime>
#include <QObject>
#include <QQmlEngine>
#include <QString>

// The link between a terminal view's coordinator and the takeover chrome of
// its surface: the chrome asks for control back through requestTakeover();
// the coordinator announces a displacement (where the pane went and when the
// Take-over cooldown ends) and the mode the peer confirmed. The surface
// makes one per terminal surface; the signals always arrive on the GUI
// thread, after the coordinator has started the reopen they belong to.
class MacTakeoverControlBridge : public QObject {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit MacTakeoverControlBridge(QObject *parent = nullptr) : QObject(parent) {}

    // The user asked to take the pane over.
    Q_INVOKABLE void requestTakeover() { Q_EMIT takeoverRequested(); }

Q_SIGNALS:
    void takeoverRequested();
    void displaced(TerminalEndReason::DisplacedElsewhere elsewhere, const QDateTime &cooldownEnd);
    // "takeover" or "owned".
    void authoritativeMode(const QString &mode);
};
