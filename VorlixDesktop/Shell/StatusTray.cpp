/*
 * Puts the app in the system tray with a menu and a popup panel, or falls back to the main window
 * when there is no tray. The constructor builds the menu, which start() then attaches to the icon,
 * so the menu exists before any tray does. The popup is created at the first click and reused
 * after that. Menu items carry their text keys, which lets a language switch retitle them in
 * place.
 */
#include "StatusTray.h"

#include "AppIcon.h"
#include "MainWindowController.h"
#include "MenuBarLabel.h"
#include "StartupEnd.h"
#include "StatusPanelModel.h"
#include "StatusPanelPlacement.h"
#include "StatusPanelQuitFlow.h"
#include "SurfaceNavigator.h"
#include "VorlixSurface.h"
#include "VorlixTerminalCommands.h"
#include "WindowLaunchSettings.h"

#include <Foundation/LanguageManager.h>
#include <Foundation/ZavDiagFile.h>
#include <Supervision/StatusPoller.h>

#include <QApplication>
#include <QCursor>
#include <QQmlEngine>
#include <QScreen>

StatusTray::StatusTray(const Stores &stores, QQmlEngine &engine, QObject *parent)
    : QObject(parent), m_stores(stores), m_engine(engine)
{
    buildMenu();
    LanguageManager::follow(this, &StatusTray::retitleMenu);
}

StatusTray::~StatusTray()
{
    // QQmlComponent hands the object it creates to the caller, and the popup is given no parent,
    // so it is deleted by hand.
    if (m_panel)
        delete m_panel.data();
}

bool StatusTray::start(bool useTray)
{
    if (!useTray || !QSystemTrayIcon::isSystemTrayAvailable()) {
        // Without a tray the main window is the only way in: it offers the
        // panel, and closing it only hides it.
        m_stores.panelModel.setOfferedInMainWindow(true);
        ZavDiagFile::log(QStringLiteral("STARTUP no tray; the main window is the way in"));
        m_stores.mainWindow.show();
        return false;
    }
    m_tray = std::make_unique<QSystemTrayIcon>(AppIcon::icon());
    m_tray->setToolTip(QStringLiteral("Vorlix Desktop"));
    m_tray->setContextMenu(m_menu.get());
    connect(m_tray.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Only a plain click toggles the panel; the context menu is opened by the tray itself.
        if (reason == QSystemTrayIcon::Trigger)
            togglePanel();
    });
    // The icon carries the daemon's status dot.
    StatusPoller *poller = &m_stores.poller;
    const auto update = [this, poller] {
        if (m_tray)
            m_tray->setIcon(MenuBarLabel::label(poller->isRunning(), poller->isActivelyServing(), poller->isPaired()));
    };
    connect(poller, &StatusPoller::isRunningChanged, this, update);
    connect(poller, &StatusPoller::isActivelyServingChanged, this, update);
    connect(poller, &StatusPoller::isPairedChanged, this, update);
    // The signals report only later changes, so without this call the plain app icon would stay
    // until the daemon's state next changed.
    update();
    m_tray->show();
    ZavDiagFile::log(QStringLiteral("STARTUP tray shown"));
    // Has to come before the visibility test below, which leaves the end of start-up to the window
    // when one is open.
    openMainWindowAtLaunchIfDue();
    // Without a window to draw, start-up ends with the tray.
    if (!m_stores.mainWindow.window() || !m_stores.mainWindow.window()->isVisible())
        StartupEnd::reached(QStringLiteral("ends with the tray; no window opens"));
    return true;
}

void StatusTray::openMainWindowAtLaunchIfDue()
{
    WindowLaunchSettings &settings = m_stores.windowLaunchSettings;
    if (!settings.shouldAutoOpen())
        return;
    // The callback holds the settings by reference, so they must live until it has run.
    m_stores.navigator.showMainWindow([&settings] { settings.hasAutoOpenedThisLaunch = true; });
}

namespace {

// The string-table key an item's text is looked up by.
constexpr char textKeyProperty[] = "vorlixTextKey";

// Keeps the key on the action, where retitleMenu() finds it, and sets the text for the current
// language. It returns the action so that it can wrap addAction().
QAction *keyed(QAction *action, const QString &key)
{
    action->setProperty(textKeyProperty, key);
    action->setText(LanguageManager::text(key));
    return action;
}

} // namespace

void StatusTray::buildMenu()
{
    m_menu = std::make_unique<QMenu>();
    keyed(m_menu->addAction(QString(), this, [this] { m_stores.mainWindow.show(); }), QStringLiteral("tray.open"));
    // New Terminal: a shell in a native panel, without the main window.
    QAction *newTerminal = keyed(m_menu->addAction(QString(), &m_stores.terminalCommands, &VorlixTerminalCommands::newTerminal),
                                 QString::fromLatin1(VorlixTerminalCommands::newTerminalTitleKey));
    newTerminal->setObjectName(QStringLiteral("new-terminal"));
    newTerminal->setShortcut(QKeySequence(VorlixTerminalCommands::newTerminalShortcut(), QKeySequence::PortableText));
    // "Go": one item per surface, titled by its name, the setup row after a divider.
    QMenu *go = m_menu->addMenu(QString());
    // A submenu's title is the text of its menuAction(), so that action carries the key.
    keyed(go->menuAction(), QStringLiteral("tray.go"));
    const auto addSurfaces = [this, go](const QList<VorlixSurface> &rows) {
        for (const VorlixSurface &surface : rows) {
            // The id is copied into the handler because the surface it comes from belongs to a
            // list that may be gone when the item is clicked.
            QAction *action = keyed(go->addAction(QString(), this, [this, id = surface.id] { m_stores.navigator.showSurface(id); }),
                                    surface.title);
            action->setObjectName(surface.id);
            action->setShortcut(surface.linuxShortcut());
        }
    };
    addSurfaces(VorlixSurface::surfaces());
    go->addSeparator();
    addSurfaces(VorlixSurface::setup());
    m_menu->addSeparator();
    // Uses the same flow as the panel's quit row, so its guard against a second start covers both.
    QAction *quit = keyed(m_menu->addAction(QString(), &m_stores.quitFlow, &StatusPanelQuitFlow::start), QStringLiteral("tray.quit"));
    quit->setObjectName(QStringLiteral("quit"));
}

void StatusTray::retitleMenu()
{
    // The search is recursive and so reaches the items of the submenu too. Separators have no key
    // and are skipped.
    for (QAction *action : m_menu->findChildren<QAction *>()) {
        const QString key = action->property(textKeyProperty).toString();
        if (!key.isEmpty())
            action->setText(LanguageManager::text(key));
    }
}

QQuickWindow *StatusTray::ensurePanel()
{
    if (m_panel)
        return m_panel;
    m_panelComponent =
        std::make_unique<QQmlComponent>(&m_engine, QUrl(QStringLiteral("qrc:/Vorlix/Shell/StatusPanelPopup.qml")));
    // Initial properties are set before the popup's bindings are first evaluated, so they find the
    // model in place.
    QObject *object = m_panelComponent->createWithInitialProperties(
        {{QStringLiteral("model"), QVariant::fromValue(&m_stores.panelModel)}});
    m_panel = qobject_cast<QQuickWindow *>(object);
    if (!m_panel) {
        // The root object may exist without being a window; when nothing was created the pointer
        // is null and delete does nothing. m_panel stays null, so the next click tries again.
        delete object;
        qWarning("Status panel: %s", qPrintable(m_panelComponent->errorString()));
    }
    return m_panel;
}

void StatusTray::togglePanel()
{
    if (!ensurePanel())
        return;
    if (m_panel->isVisible()) {
        m_panel->hide();
        return;
    }
    const QRect icon = m_tray ? m_tray->geometry() : QRect();
    // Some desktops report no icon geometry. The cursor, still near the click, then picks the
    // screen, and the primary one is the last resort.
    QScreen *screen = icon.isValid() ? QGuiApplication::screenAt(icon.center()) : nullptr;
    if (!screen)
        screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    // Placed before it is shown, so it does not appear elsewhere and jump.
    m_panel->setPosition(StatusPanelPlacement::topLeft(icon, area, m_panel->size()));
    m_panel->show();
    m_panel->raise();
    m_panel->requestActivate();
}
