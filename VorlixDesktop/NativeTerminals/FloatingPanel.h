#pragma once

#include <QObject>
#include <QString>

#include <memory>

// One floating single-pane panel as its manager drives it: a tool window,
// kept above other windows where the window system allows, whose own pane
// viewer mirrors one pane with its transcript and composer.
class FloatingPanel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QString title() const = 0;
    virtual void setTitle(const QString &title) = 0;
    // "tmux pane <id>", shown in the header.
    virtual QString subtitle() const = 0;
    virtual void setSubtitle(const QString &subtitle) = 0;
    // Centred on its screen, then moved right and down one step per panel
    // already open.
    virtual void placeCascaded(int openPanels) = 0;
    virtual void present() = 0;
    // The pane its viewer shows (never remembered as the surface's selection).
    virtual void showPane(const QString &paneId) = 0;
    // Ends its viewer; called once, when it closes.
    virtual void stopViewer() = 0;
    // Closes it as the user would; `closing` follows, once.
    virtual void close() = 0;
    // "Open a shell here" is spawning a shell: its button shows it and waits.
    virtual bool isOpeningShell() const = 0;
    virtual void setOpeningShell(bool opening) = 0;

Q_SIGNALS:
    void closing();
    // "Open a shell here" on an ended pane.
    void openShellRequested();
};

// Makes the panels of the floating panel manager.
class FloatingPanelFactory {
public:
    virtual ~FloatingPanelFactory() = default;
    virtual std::unique_ptr<FloatingPanel> createPanel(const QString &paneId, const QString &taskTitle) = 0;
};
