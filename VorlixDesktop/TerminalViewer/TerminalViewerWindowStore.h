#pragma once

#include "ImageAttachmentController.h"
#include "PaneSidebarModel.h"

#include <Panes/TerminalViewerModel.h>
#include <Panes/ViewerStateItem.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class TerminalFocusBus;
class UserDefaults;

// What the Live Terminal surface decides: it starts its viewer model when the
// surface appears (back in the raw terminal each time) and stops it when the
// surface goes; it lists the roster in the sidebar with one expanded group
// (the selected pane's, else a running one, else the first, chosen once; a
// pane picked by keyboard opens its group and comes into view), marks the
// panes that wait for the user, carries out focus requests from other
// pages, restores the remembered pane when the user comes back to the
// surface (not when a request brings the surface back: the requested pane
// stays), keeps the image attachments on
// the selected pane, and keeps the stored raw-mode and sidebar-width
// settings. Raw mode follows its stored key whoever writes it (chat mode is on
// while it is off). The app's composition root owns it with the model for the
// whole run. Main thread.
class TerminalViewerWindowStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app owns the Live Terminal surface's store")
    Q_PROPERTY(TerminalViewerModel *model READ model CONSTANT)
    Q_PROPERTY(ImageAttachmentController *imageController READ imageController CONSTANT)
    Q_PROPERTY(PaneSidebarModel *sidebar READ sidebar CONSTANT)
    Q_PROPERTY(SidebarContent sidebarContent READ sidebarContent NOTIFY sidebarContentChanged)
    Q_PROPERTY(bool terminalRawMode READ terminalRawMode WRITE setTerminalRawMode NOTIFY terminalRawModeChanged)
    // As stored; the sidebar is laid out at `sidebarLayoutWidth`.
    Q_PROPERTY(double sidebarWidth READ sidebarWidth WRITE setSidebarWidth NOTIFY sidebarWidthChanged)
    Q_PROPERTY(double sidebarLayoutWidth READ sidebarLayoutWidth NOTIFY sidebarWidthChanged)
    Q_PROPERTY(bool isResizingSidebar READ isResizingSidebar NOTIFY isResizingSidebarChanged)
    Q_PROPERTY(bool isFileDropTargeted READ isFileDropTargeted WRITE setFileDropTargeted NOTIFY isFileDropTargetedChanged)
    Q_PROPERTY(bool surfaceIsActive READ surfaceIsActive NOTIFY surfaceIsActiveChanged)
public:
    // What the sidebar shows below its search band. Nothing while the column
    // explains why there are no panes (the daemon is not running, signed out,
    // another account): one state on screen at a time.
    enum class SidebarContent { Connecting, Empty, List, Nothing };
    Q_ENUM(SidebarContent)

    static constexpr char surfaceId[] = "terminal-viewer";
    static constexpr char rawModeKey[] = "mossyLantern.macTerminalRawMode";
    static constexpr char sidebarWidthKey[] = "mossyLantern.macSidebarWidth";
    static constexpr double defaultSidebarWidth = 260.0;
    static constexpr double minSidebarWidth = 200.0;
    static constexpr double maxSidebarWidth = 400.0;

    TerminalViewerWindowStore(TerminalViewerModel &model, ImageAttachmentController &images, TerminalFocusBus &focusBus,
                              UserDefaults &defaults, QObject *parent = nullptr);

    TerminalViewerModel *model() const { return &m_model; }
    ImageAttachmentController *imageController() const { return &m_images; }
    PaneSidebarModel *sidebar() { return &m_sidebar; }

    // The sidebar's content for a state of the viewer; pure.
    static SidebarContent sidebarContentFor(bool listIsEmpty, bool searching, ViewerState::Kind state);
    SidebarContent sidebarContent() const;

    bool terminalRawMode() const { return m_rawMode; }
    void setTerminalRawMode(bool raw);
    double sidebarWidth() const;
    void setSidebarWidth(double width);
    // Any stored width laid out within 200...400; not a number: the default.
    static double clampedSidebarWidth(double width);
    double sidebarLayoutWidth() const { return clampedSidebarWidth(sidebarWidth()); }

    // A drag of the resize handle, `translation` points from where it began:
    // the width at its start moved by the translation, kept within 200...400.
    Q_INVOKABLE void dragSidebar(double translation);
    Q_INVOKABLE void endSidebarDrag();
    bool isResizingSidebar() const { return m_widthAtDragStart.has_value(); }

    bool isFileDropTargeted() const { return m_fileDropTargeted; }
    void setFileDropTargeted(bool targeted);
    bool surfaceIsActive() const { return m_selectedSurface == QLatin1String(surfaceId); }

    // The surface was put into the window's view tree / taken out of it.
    Q_INVOKABLE void appeared();
    Q_INVOKABLE void disappeared();
    // The main window was closed to the tray (or minimised) and shown again:
    // the surface it shows disappears with it and appears again.
    void setWindowShown(bool shown);

    // Expands the first group of the unfiltered roster that holds the pane.
    void expandGroupContaining(const QString &paneId);
    bool didApplyDefaultExpansion() const { return m_didApplyDefaultExpansion; }

public Q_SLOTS:
    // The main window's selected surface.
    void setSelectedSurface(const QString &surfaceId);

Q_SIGNALS:
    void sidebarContentChanged();
    void terminalRawModeChanged();
    void sidebarWidthChanged();
    void isResizingSidebarChanged();
    void isFileDropTargetedChanged();
    void surfaceIsActiveChanged();
    // The sidebar should scroll the pane's row into view.
    void revealPaneRequested(const QString &paneId);

private:
    void updateSidebarContent();
    void rosterChanged();
    void applyDefaultExpansionIfNeeded();
    bool takeFocusRequest();
    void followSelectionWithImages();
    void panePickedByPosition(const QString &paneId);
    bool storedRawMode() const;
    void applyRawMode(bool raw);

    TerminalViewerModel &m_model;
    ImageAttachmentController &m_images;
    TerminalFocusBus &m_focusBus;
    UserDefaults &m_defaults;
    PaneSidebarModel m_sidebar;
    QStringList m_groupIds;
    bool m_didApplyDefaultExpansion = false;
    std::optional<double> m_widthAtDragStart;
    bool m_fileDropTargeted = false;
    bool m_rawMode = true;
    QString m_selectedSurface;
    // A focus request was taken while another surface showed.
    bool m_focusTakenWhileAway = false;
    bool m_appeared = false;
    bool m_hiddenWithWindow = false;
    SidebarContent m_lastContent = SidebarContent::Connecting;
};
