#pragma once

#include <QObject>
#include <QString>

#include <memory>

class ScrollingEmulatorView;

// One floating emulator panel as the panel manager drives it: a tool window
// holding a terminal view, kept above other windows where the window system
// allows. The Linux panel is QuickEmulatorPanel; tests use their own.
class EmulatorPanel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual ScrollingEmulatorView *terminalView() const = 0;
    virtual QString title() const = 0;
    virtual void setTitle(const QString &title) = 0;
    // The line under the title (pane and how it is held).
    virtual QString subtitle() const = 0;
    virtual void setSubtitle(const QString &subtitle) = 0;
    // Centred on its screen, then moved right and down by one cascade step
    // for every panel already open.
    virtual void placeCascaded(int openPanels) = 0;
    // In front, as the active window, with the terminal focused.
    virtual void present() = 0;
    // Closes it as the user would; `closing` follows, once.
    virtual void close() = 0;
    // Once closed: hides what it showed, before it is let go.
    virtual void clearContent() = 0;

Q_SIGNALS:
    void closing();
};

// Makes the panels of the panel manager.
class EmulatorPanelFactory {
public:
    virtual ~EmulatorPanelFactory() = default;
    virtual std::unique_ptr<EmulatorPanel> createPanel() = 0;
};
