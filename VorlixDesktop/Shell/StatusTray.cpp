#include "StatusTray.h"

#include "MainWindowController.h"
#include "FirstLaunchRouting.h"
#include "MainWindowRouter.h"
#include "MenuBarLabel.h"
#include "StatusPanelPlacement.h"
#include "VorlixSurface.h"
#include "WindowActivationPolicy.h"
#include "WindowLaunchSettings.h"

#include <Foundation/LanguageManager.h>
#include <Supervision/StatusPoller.h>

#include <QApplication>
#include <QQmlEngine>
#include <QCursor>
#include <QScreen>

StatusTray::StatusTray(MainWindowController &mainWindow, QQmlEngine &engine, QObject *parent)
    : QObject(parent), m_mainWindow(mainWindow), m_engine(engine)
{
}

StatusTray::~StatusTray()
{
    if (m_panel)
        delete m_panel.data();
}

void StatusTray::start()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        // Without a tray the main window is the only way in.
        m_mainWindow.show();
        if (QQuickWindow *window = m_mainWindow.window()) {
            connect(window, &QWindow::visibleChanged, qApp, [](bool visible) {
                if (!visible)
                    QCoreApplication::quit();
            });
        }
        if (m_poller)
            FirstLaunchRouting::openFirstLaunchSurfaceIfNeeded(m_poller);
        return;
    }
    m_tray = std::make_unique<QSystemTrayIcon>(qApp->windowIcon());
    m_tray->setToolTip(QStringLiteral("Vorlix Desktop"));
    buildMenu();
    connect(m_tray.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            togglePanel();
    });
    // The icon carries the daemon's status dot.
    if (StatusPoller *poller = m_poller) {
        const auto update = [this, poller] {
            if (m_tray)
                m_tray->setIcon(MenuBarLabel::compose(
                    qApp->windowIcon(),
                    MenuBarLabel::dotColor(poller->isRunning(), poller->isActivelyServing(), poller->isPaired())));
        };
        connect(poller, &StatusPoller::isRunningChanged, this, update);
        connect(poller, &StatusPoller::isActivelyServingChanged, this, update);
        connect(poller, &StatusPoller::isPairedChanged, this, update);
        update();
    }
    m_tray->show();
    openMainWindowAtLaunchIfDue();
    if (m_poller)
        FirstLaunchRouting::openFirstLaunchSurfaceIfNeeded(m_poller);
}

StatusPoller *StatusTray::appStatusPoller(QQmlEngine &engine)
{
    // The app's poller is the QML singleton of its engine.
    const int typeId = qmlTypeId("Vorlix.Supervision", 1, 0, "StatusPoller");
    return typeId < 0 ? nullptr : engine.singletonInstance<StatusPoller *>(typeId);
}

void StatusTray::openMainWindowAtLaunchIfDue()
{
    WindowLaunchSettings &settings = WindowLaunchSettings::shared();
    if (!settings.shouldAutoOpen())
        return;
    WindowActivationPolicy::shared().apply(true);
    m_mainWindow.show([] { WindowLaunchSettings::shared().hasAutoOpenedThisLaunch = true; });
}

void StatusTray::buildMenu()
{
    m_menu = std::make_unique<QMenu>();
    m_menu->addAction(QStringLiteral("Open Vorlix"), this, [this] { m_mainWindow.show(); });
    // "Go": one item per surface, titled verbatim, the setup row after a divider.
    QMenu *go = m_menu->addMenu(QStringLiteral("Go"));
    const auto addSurfaces = [this, go](const QList<VorlixSurface> &rows) {
        for (const VorlixSurface &surface : rows) {
            QAction *action = go->addAction(surface.title, this, [this, id = surface.id] {
                WindowActivationPolicy::shared().apply(true);
                MainWindowRouter::shared().present(id);
                m_mainWindow.show();
            });
            action->setObjectName(surface.id);
            action->setShortcut(surface.linuxShortcut());
        }
    };
    addSurfaces(VorlixSurface::surfaces());
    go->addSeparator();
    addSurfaces(VorlixSurface::setup());
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("Quit"), qApp, &QCoreApplication::quit);
    m_tray->setContextMenu(m_menu.get());
}

void StatusTray::togglePanel()
{
    if (!m_panel) {
        m_panelComponent = std::make_unique<QQmlComponent>(&m_engine,
                                                           QUrl(QStringLiteral("qrc:/Vorlix/Shell/StatusPanelPopup.qml")));
        QObject *object = m_panelComponent->createWithInitialProperties(
            {{QStringLiteral("poller"), QVariant::fromValue(m_poller.data())}});
        m_panel = qobject_cast<QQuickWindow *>(object);
        if (!m_panel) {
            delete object;
            qWarning("Status panel: %s", qPrintable(m_panelComponent->errorString()));
            return;
        }
    }
    if (m_panel->isVisible()) {
        m_panel->hide();
        return;
    }
    const QRect icon = m_tray ? m_tray->geometry() : QRect();
    QScreen *screen = icon.isValid() ? QGuiApplication::screenAt(icon.center()) : nullptr;
    if (!screen)
        screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    m_panel->setPosition(StatusPanelPlacement::topLeft(icon, area, m_panel->size()));
    m_panel->show();
    m_panel->raise();
    m_panel->requestActivate();
}
