#pragma once

#include <LiveTerminal/MacRealTerminalSurfaceStore.h>
#include <Panes/TerminalViewerModel.h>
#include <TerminalViewer/LiveTerminalSurfaceMaker.h>
#include <TerminalViewer/TerminalFileDropHandler.h>

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>


// Holds the live terminal surface of the pane the viewer model shows when the
// holder is made; the terminal column makes a new holder for each pane (and
// machine), so a surface never changes its pane, and keeps it inactive while
// another pane shows. The window facts follow the holder's properties for the
// surface's life.
class LiveTerminalSurfaceHolder : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(LiveTerminalSurfaceMaker *maker READ maker WRITE setMaker NOTIFY inputsChanged)
    Q_PROPERTY(TerminalViewerModel *viewerModel READ viewerModel WRITE setViewerModel NOTIFY inputsChanged)
    // Takes the files and images pasted into the surface.
    Q_PROPERTY(TerminalFileDropHandler *fileDropHandler READ fileDropHandler WRITE setFileDropHandler NOTIFY inputsChanged)
    Q_PROPERTY(bool isActive READ isActive WRITE setActive NOTIFY inputsChanged)
    Q_PROPERTY(bool appForeground READ appForeground WRITE setAppForeground NOTIFY inputsChanged)
    Q_PROPERTY(bool wallpaperActive READ wallpaperActive WRITE setWallpaperActive NOTIFY inputsChanged)
    // The wallpaper photo's average luminance: a number, or undefined when not known.
    Q_PROPERTY(QVariant wallpaperLuminance READ wallpaperLuminanceValue WRITE setWallpaperLuminance NOTIFY inputsChanged)
    Q_PROPERTY(MacRealTerminalSurfaceStore *store READ store NOTIFY storeChanged)

public:
    explicit LiveTerminalSurfaceHolder(QObject *parent = nullptr);
    ~LiveTerminalSurfaceHolder() override;

    LiveTerminalSurfaceMaker *maker() const { return m_maker; }
    void setMaker(LiveTerminalSurfaceMaker *maker);
    TerminalViewerModel *viewerModel() const { return m_model; }
    void setViewerModel(TerminalViewerModel *model);
    TerminalFileDropHandler *fileDropHandler() const { return m_attachments; }
    void setFileDropHandler(TerminalFileDropHandler *handler);
    bool isActive() const { return m_active; }
    void setActive(bool active);
    bool appForeground() const { return m_foreground; }
    void setAppForeground(bool foreground);
    bool wallpaperActive() const { return m_wallpaper; }
    void setWallpaperActive(bool active);
    QVariant wallpaperLuminanceValue() const;
    void setWallpaperLuminance(const QVariant &luminance);
    MacRealTerminalSurfaceStore *store() const { return m_store.get(); }

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void inputsChanged();
    void storeChanged();

private:
    void publishWallpaper();

    QPointer<LiveTerminalSurfaceMaker> m_maker;
    QPointer<TerminalViewerModel> m_model;
    QPointer<TerminalFileDropHandler> m_attachments;
    bool m_active = true;
    bool m_foreground = true;
    bool m_wallpaper = false;
    std::optional<double> m_luminance;
    std::unique_ptr<MacRealTerminalSurfaceStore> m_store;
};
