#pragma once

#include "EmulatorPanel.h"
#include "EmulatorPanelWindow.h"

#include <QPointer>
#include <QQmlEngine>

// The Linux emulator panel: an EmulatorPanelWindow made from
// EmulatorPanelFrame.qml, a tool window kept on top where the window system
// honours it (X11; most Wayland compositors do not).
class QuickEmulatorPanel final : public EmulatorPanel {
    Q_OBJECT
public:
    // `window` is taken over.
    explicit QuickEmulatorPanel(EmulatorPanelWindow *window, QObject *parent = nullptr);
    ~QuickEmulatorPanel() override;

    ScrollingEmulatorView *terminalView() const override;
    QString title() const override;
    void setTitle(const QString &title) override;
    QString subtitle() const override;
    void setSubtitle(const QString &subtitle) override;
    void placeCascaded(int openPanels) override;
    void present() override;
    void close() override;
    void clearContent() override;

    EmulatorPanelWindow *window() const { return m_window; }

private:
    void announceClosing();

    QPointer<EmulatorPanelWindow> m_window;
    bool m_closed = false;
};

// Makes QuickEmulatorPanels with the app's QML engine, which must outlive them
// (the panel manager, and so its panels, goes first). Without an engine (not
// given yet, or gone) it makes none.
class QuickEmulatorPanelFactory final : public EmulatorPanelFactory {
public:
    QuickEmulatorPanelFactory() = default;
    explicit QuickEmulatorPanelFactory(QQmlEngine &engine);
    void setEngine(QQmlEngine *engine) { m_engine = engine; }
    std::unique_ptr<EmulatorPanel> createPanel() override;

private:
    QPointer<QQmlEngine> m_engine;
};
