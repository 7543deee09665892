#pragma once

#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

#include "ScrollingEmulatorView.h"

// The window of an emulator panel, the root of EmulatorPanelFrame.qml: a tool
// window (kept on top where the window system allows) with the panel's
// subtitle in its header and its terminal view below.
class EmulatorPanelWindow : public QQuickWindow {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString subtitle READ subtitle WRITE setSubtitle NOTIFY subtitleChanged)
    Q_PROPERTY(ScrollingEmulatorView *terminalView READ terminalView WRITE setTerminalView NOTIFY terminalViewChanged)

public:
    explicit EmulatorPanelWindow(QWindow *parent = nullptr);

    QString subtitle() const { return m_subtitle; }
    void setSubtitle(const QString &subtitle);
    ScrollingEmulatorView *terminalView() const { return m_terminalView; }
    void setTerminalView(ScrollingEmulatorView *view);

Q_SIGNALS:
    void subtitleChanged();
    void terminalViewChanged();
    // The window is being closed (by the user, or the window system).
    void closeRequested();

protected:
    bool event(QEvent *event) override;

private:
    QString m_subtitle;
    ScrollingEmulatorView *m_terminalView = nullptr;
};
