#include "AppFixture.h"

#include "support/QmlRenderer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QUrl>

AppFixture::AppFixture() : AppFixture(Options{}) {}

AppFixture::AppFixture(Options options) : m_options(std::move(options)) {}

AppFixture::~AppFixture()
{
    // The window goes before the stores it shows, the stores before the engine.
    if (m_context && m_context->mainWindow.window())
        m_context->mainWindow.window()->hide();
    if (m_context)
        m_context->liveTerminalModel.stop();
    m_context.reset();
    m_content.reset();
    m_engine.reset();
}

bool AppFixture::start(QString *why)
{
    if (m_options.installTool) {
        const QString bin = qEnvironmentVariable("VORLIX_HOME") + QStringLiteral("/bin");
        QFile::remove(bin + QStringLiteral("/vorlix"));
        if (!QDir().mkpath(bin) || !QFile::copy(DaemonFixture::binary(), bin + QStringLiteral("/vorlix"))) {
            *why = QStringLiteral("the daemon's tool could not be installed in the home folder");
            return false;
        }
    }
    if (m_options.startDaemon) {
        if (DaemonFixture::binary().isEmpty()) {
            *why = QStringLiteral("VORLIX_DAEMON_BIN must name the built vorlix");
            return false;
        }
        if (!m_daemon.start(m_options.daemonEnvironment)) {
            *why = QStringLiteral("the reference daemon did not start:\n") + m_daemon.fixture().log();
            return false;
        }
    }
    if (m_options.relay && !m_relay.start()) {
        *why = QStringLiteral("the relay peer did not start");
        return false;
    }

    AppContext::Options options;
    options.startup = m_options.startup;
    options.urlOpener = &m_browser;
    options.openSampleRandom = m_options.openSampleRandom;
    m_context = std::make_unique<AppContext>(options);
    if (m_options.relay && !m_context->relaySettings.applyCustomEndpoint(m_relay.baseUrl().toString())) {
        *why = QStringLiteral("the relay peer's address was refused as the custom relay");
        return false;
    }

    m_engine = std::make_unique<QQmlEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    m_context->provideTo(*m_engine);
    m_content = std::make_unique<QQmlComponent>(m_engine.get(),
                                                QUrl(QStringLiteral("qrc:/Vorlix/Shell/MainWindowView.qml")));
    if (m_content->isError()) {
        *why = m_content->errorString();
        return false;
    }
    m_context->mainWindow.configure(m_content.get(), m_context->mainWindowStores());
    if (m_options.startup == StatusPoller::Startup::Automatic)
        m_context->start();
    return true;
}

bool AppFixture::showMainWindow()
{
    m_context->navigator.showMainWindow();
    QQuickWindow *shown = window();
    if (!shown)
        return false;
    shown->resize(m_options.windowSize);
    if (!QTest::qWaitForWindowExposed(shown))
        return false;
    shown->requestActivate();
    return QTest::qWaitForWindowActive(shown);
}

void AppFixture::showSurface(const QString &surfaceId)
{
    m_context->navigator.showSurface(surfaceId);
}

void AppFixture::closeMainWindow()
{
    if (QQuickWindow *shown = window())
        shown->close();
}

QQuickWindow *AppFixture::window() const
{
    return m_context ? m_context->mainWindow.window() : nullptr;
}

QQuickItem *AppFixture::item(const QString &name) const
{
    QQuickWindow *shown = window();
    return shown ? QmlRenderer::findItem(shown->contentItem(), name) : nullptr;
}

void AppFixture::click(QQuickItem *target)
{
    if (!target || !window())
        return;
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(window(), Qt::LeftButton, {}, centre.toPoint());
}

QString AppFixture::newShellSession(const QString &session, const QString &title)
{
    const QString pane = tmux({QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-s"), session,
                               QStringLiteral("-n"), session, QStringLiteral("-P"), QStringLiteral("-F"),
                               QStringLiteral("#{pane_id}")});
    if (pane.isEmpty())
        return {};
    if (!title.isEmpty())
        tmux({QStringLiteral("select-pane"), QStringLiteral("-t"), pane, QStringLiteral("-T"), title});
    return pane;
}

QString AppFixture::tmux(const QStringList &arguments)
{
    return QString::fromUtf8(DaemonFixture::tmux(arguments)).trimmed();
}

QString AppFixture::paneSize(const QString &paneId)
{
    return tmux({QStringLiteral("display-message"), QStringLiteral("-p"), QStringLiteral("-t"), paneId,
                 QStringLiteral("#{pane_width}x#{pane_height}")});
}

QString AppFixture::report() const
{
    QString text;
    if (m_options.startDaemon)
        text += QStringLiteral("=== daemon\n") + const_cast<TerminalTestDaemon &>(m_daemon).fixture().log();
    return text;
}
