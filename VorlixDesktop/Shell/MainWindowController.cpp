/*
 * Builds the main window on the first show that has a root view, fills it with that view's item,
 * and reports opening and closing to the activation policy. configure stores the component and its
 * properties and then carries out a show that came too early; show creates the window once and
 * afterwards only places, shows and activates it. The content is made between those steps, so the
 * first frame already has something to draw. An event filter on the window watches for closing and
 * hiding, and discard takes everything down while keeping the root view, so a later show would
 * build a new window.
 */
#include "MainWindowController.h"

#include "StartupEnd.h"
#include "WindowActivationPolicy.h"

#include <Foundation/LanguageManager.h>
#include <Foundation/ZavDiagFile.h>

#include <QEvent>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QScreen>

#include <algorithm>

namespace {
QString word(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
} // namespace


MainWindowController::MainWindowController(WindowActivationPolicy &policy, QObject *parent)
    : QObject(parent), m_policy(policy)
{
}

MainWindowController::~MainWindowController()
{
    discard();
}

void MainWindowController::discard()
{
    // The visual parent does not own the item, so it is deleted here, while its window still
    // exists. The pointer is guarded and reads null if the item has already gone.
    if (m_content)
        delete m_content.data();
    // With the filter gone first, a hide during destruction is not reported to the policy as a
    // closed window.
    if (m_window)
        m_window->removeEventFilter(this);
    m_window.reset();
}

QString MainWindowController::titleFor(const QString &pageTitle)
{
    const QString product = QStringLiteral("Vorlix");
    return pageTitle.isEmpty() ? product : product + QStringLiteral(" \u2014 ") + pageTitle;
}

void MainWindowController::setPageTitle(const QString &pageTitle)
{
    m_pageTitle = pageTitle;
    if (m_window)
        m_window->setTitle(title());
}

void MainWindowController::configure(QQmlComponent *rootView, const QVariantMap &initialProperties)
{
    ZavDiagFile::log(QStringLiteral("MAIN-WINDOW configure entered pending=%1 hasWindow=%2")
                         .arg(word(m_pendingShow), word(m_window != nullptr)));
    m_rootView = rootView;
    m_initialProperties = initialProperties;
    // A window that already exists gets its new content at once, without holding the page back for
    // a first frame.
    if (m_window)
        installContent();
    if (m_pendingShow) {
        m_pendingShow = false;
        // The completion is moved out and the pending state cleared before show runs, so a show
        // called from within it starts from a clean state.
        auto completion = std::move(m_pendingCompletion);
        m_pendingCompletion = {};
        show(std::move(completion));
    }
}

bool MainWindowController::show(std::function<void()> onPresented)
{
    ZavDiagFile::log(QStringLiteral("MAIN-WINDOW show entered hasRoot=%1 pending=%2 hasWindow=%3")
                         .arg(word(m_rootView != nullptr), word(m_pendingShow), word(m_window != nullptr)));
    // The guarded pointer is also null when the component has been destroyed, and the request then
    // waits for the next configure.
    if (!m_rootView) {
        ZavDiagFile::log(QStringLiteral("MAIN-WINDOW show branch=pending-no-root"));
        m_pendingShow = true;
        // One request is remembered at most: a second early show replaces the completion of the
        // first, which then never runs.
        m_pendingCompletion = std::move(onPresented);
        return false;
    }
    ZavDiagFile::log(QStringLiteral("MAIN-WINDOW show branch=present"));
    if (!m_window) {
        m_window = std::make_unique<QQuickWindow>();
        m_window->setObjectName(QString::fromLatin1(windowObjectName));
        m_window->setTitle(title());
        // Its size and smallest size, within the screen's free part (an
        // 800 × 600 screen cannot take 1040 × 660 or 900 × 480).
        if (const std::optional<QRect> area = screenArea()) {
            // Made first, so its frame is known where the platform can tell it before it shows.
            m_window->create();
            // The frame's margins come off the free area because the sizes set below exclude the
            // frame. With 800 × 600 free and a 30-pixel title bar, room is 800 × 570: the smallest
            // size becomes 800 × 480 and the opening size 800 × 570.
            const QSize room = area->size().shrunkBy(m_window->frameMargins());
            m_window->setMinimumSize(smallestSize.boundedTo(room));
            m_window->resize(preferredSize.boundedTo(room));
        } else {
            m_window->setMinimumSize(smallestSize);
            m_window->resize(preferredSize);
        }
        m_window->setColor(Qt::black);
        m_window->installEventFilter(this);
        // Start-up ends for the user with the window's first frame.
        connect(
            m_window.get(), &QQuickWindow::frameSwapped, this,
            [] { StartupEnd::reached(QStringLiteral("main window first frame")); },
            Qt::ConnectionType(Qt::DirectConnection | Qt::SingleShotConnection));
        installContent(HoldPage::UntilFirstFrame);
        Q_EMIT windowBuilt(m_window.get());
    }
    m_policy.apply(true);
    // Placement runs on every show, so a window the user has moved is centred again even if it was
    // still open.
    if (const std::optional<QRect> area = screenArea())
        m_window->setFramePosition(placedTopLeft(m_window->frameGeometry().size(), *area));
    // Read before show(), so that raising a window already on screen does not count as another
    // opening.
    const bool wasVisible = m_window->isVisible();
    m_window->show();
    if (!wasVisible)
        m_policy.windowOpened();
    m_window->raise();
    m_window->requestActivate();
    if (onPresented)
        onPresented();
    return true;
}

QPoint MainWindowController::placedTopLeft(QSize frame, QRect area)
{
    // A 1040 × 690 frame in a 1920 × 1040 area at the origin goes to (440, 175). A frame 1000 wide
    // in an 800-wide area would give -100, which is raised to 0, so its left edge stays on screen.
    return {area.left() + std::max(0, (area.width() - frame.width()) / 2),
            area.top() + std::max(0, (area.height() - frame.height()) / 2)};
}

std::optional<QRect> MainWindowController::screenArea() const
{
    QScreen *screen = m_window && m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    return screen->availableGeometry();
}

void MainWindowController::installContent(HoldPage hold)
{
    if (!m_window || !m_rootView)
        return;
    QQmlEngine *engine = m_rootView->engine();
    // Creation is split in two so that initial properties and the visual parent are set before
    // completeCreate finishes the item.
    QObject *object = m_rootView->beginCreate(engine ? engine->rootContext() : nullptr);
    auto *item = qobject_cast<QQuickItem *>(object);
    // On failure the method returns before touching m_content, so earlier content stays in the
    // window.
    if (!item) {
        if (object)
            delete object;
        qWarning("Main window: the root view is not an item: %s", qPrintable(m_rootView->errorString()));
        return;
    }
    QVariantMap properties = m_initialProperties;
    // A window about to show for the first time draws its frame and rail
    // first; the page (the costliest part) is made right after that frame.
    if (hold == HoldPage::UntilFirstFrame && item->property("holdsPage").isValid()) {
        properties.insert(QStringLiteral("holdsPage"), true);
        // Queued, because the signal can come from the render thread while the property belongs to
        // the GUI thread. With the item as receiver, nothing is called once it has been destroyed.
        connect(
            m_window.get(), &QQuickWindow::frameSwapped, item,
            [item] { item->setProperty("holdsPage", false); },
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    }
    if (!properties.isEmpty())
        m_rootView->setInitialProperties(item, properties);
    item->setParentItem(m_window->contentItem());
    m_rootView->completeCreate();
    // The old content goes only after its replacement has been completed.
    if (m_content)
        delete m_content.data();
    m_content = item;
    QQuickItem *root = m_window->contentItem();
    auto fit = [item = QPointer<QQuickItem>(item), root] {
        if (item)
            item->setSize(root->size());
    };
    connect(root, &QQuickItem::widthChanged, item, fit);
    connect(root, &QQuickItem::heightChanged, item, fit);
    // The connections report later changes only, so the first size is set by hand.
    fit();
}

bool MainWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window.get()) {
        if (event->type() == QEvent::Close)
            windowWillClose();
        else if (event->type() == QEvent::Hide)
            m_policy.windowClosed();
    }
    // The base filter returns false, so the event still reaches the window and a close goes on to
    // hide it.
    return QObject::eventFilter(watched, event);
}

void MainWindowController::windowWillClose()
{
    // Closing also drops a show still waiting for a root view, so a later configure does not bring
    // the window back.
    m_pendingShow = false;
    m_pendingCompletion = {};
    m_policy.windowClosed();
}
