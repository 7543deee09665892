/*
 * Wraps one QML-made window as an emulator panel and builds such panels. The factory loads and
 * checks the window and hands it to a panel, which deletes it when it goes. Calls are passed on to
 * the window, and do nothing or return an empty value once it is gone. Closing, by the user or
 * through close, is only announced by one signal; clearContent is what hides the window.
 */
#include "QuickEmulatorPanel.h"

#include "EmulatorPanelWindow.h"
#include "ScrollingEmulatorView.h"
#include "ToolPanelPlacement.h"

#include <QQmlComponent>
#include <QQmlEngine>

QuickEmulatorPanel::QuickEmulatorPanel(EmulatorPanelWindow *window, QObject *parent)
    : EmulatorPanel(parent)
    , m_window(window)
{
    // The user closing the window.
    connect(m_window, &EmulatorPanelWindow::closeRequested, this, [this] { announceClosing(); });
}

QuickEmulatorPanel::~QuickEmulatorPanel()
{
    delete m_window.data();
}

ScrollingEmulatorView *QuickEmulatorPanel::terminalView() const
{
    return m_window ? m_window->terminalView() : nullptr;
}

QString QuickEmulatorPanel::title() const
{
    return m_window ? m_window->title() : QString();
}

void QuickEmulatorPanel::setTitle(const QString &title)
{
    if (m_window)
        m_window->setTitle(title);
}

QString QuickEmulatorPanel::subtitle() const
{
    return m_window ? m_window->subtitle() : QString();
}

void QuickEmulatorPanel::setSubtitle(const QString &subtitle)
{
    if (m_window)
        m_window->setSubtitle(subtitle);
}

void QuickEmulatorPanel::placeCascaded(int openPanels)
{
    if (m_window)
        ToolPanelPlacement::placeCascaded(*m_window, openPanels);
}

void QuickEmulatorPanel::present()
{
    if (!m_window)
        return;
    ToolPanelPlacement::bringForward(*m_window);
    if (ScrollingEmulatorView *view = terminalView())
        view->forceActiveFocus(Qt::ActiveWindowFocusReason);
}

void QuickEmulatorPanel::close()
{
    announceClosing();
}

void QuickEmulatorPanel::clearContent()
{
    if (m_window)
        m_window->hide();
}

void QuickEmulatorPanel::announceClosing()
{
    if (m_closed)
        return;
    // Set before the signal, so a slot that calls close again does not cause a second one.
    m_closed = true;
    Q_EMIT closing();
}

QuickEmulatorPanelFactory::QuickEmulatorPanelFactory(QQmlEngine &engine)
    : m_engine(&engine)
{
}

std::unique_ptr<EmulatorPanel> QuickEmulatorPanelFactory::createPanel()
{
    if (!m_engine)
        return nullptr;
    QQmlComponent component(m_engine, QUrl(QStringLiteral("qrc:/Vorlix/NativeTerminals/EmulatorPanelFrame.qml")));
    QObject *object = component.create();
    auto *window = qobject_cast<EmulatorPanelWindow *>(object);
    // A root of another type or one without a terminal view counts as failure. object is deleted
    // rather than window, which is null when the cast failed.
    if (!window || !window->terminalView()) {
        qWarning("Emulator panel: %s", qPrintable(component.errorString()));
        delete object;
        return nullptr;
    }
    // The panel deletes the window itself, so the QML engine must not collect it.
    QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
    return std::make_unique<QuickEmulatorPanel>(window);
}
