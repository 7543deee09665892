/*
 * Keeps at most one page host and its view ready ahead of need. paneShown() starts a timer,
 * refill() builds the host, the listener of hostChanged is expected to pass a view to shelve(),
 * and take() hands both over together. Wanting a spare does not load one by itself; that waits for
 * paneShown().
 */
#include "TerminalSparePage.h"

#include "RealTerminalLog.h"

TerminalSparePage::TerminalSparePage(UrlOpener &urlOpener, QUrl pageUrl, TerminalPageHost::Transport transport,
                                     QObject *parent)
    : QObject(parent), m_urlOpener(urlOpener), m_pageUrl(std::move(pageUrl)), m_transport(transport)
{
    m_refill.setSingleShot(true);
    m_refill.setInterval(refillDelay);
    connect(&m_refill, &QTimer::timeout, this, &TerminalSparePage::refill);
}

TerminalSparePage::~TerminalSparePage()
{
    drop();
}

void TerminalSparePage::setWanted(bool wanted)
{
    if (m_wanted == wanted)
        return;
    m_wanted = wanted;
    if (!wanted)
        drop();
    Q_EMIT wantedChanged();
}

void TerminalSparePage::shelve(QQuickItem *view)
{
    // With no spare, or one that already has its view, the new view has no use and is deleted.
    if (!m_page.host || m_page.view) {
        if (view)
            view->deleteLater();
        return;
    }
    m_page.view = view;
}

void TerminalSparePage::paneShown()
{
    // Starting again restarts the delay, so several panes shown in a row give one load, after the
    // last.
    if (m_wanted && !m_page.host)
        m_refill.start();
}

void TerminalSparePage::refill()
{
    if (!m_wanted || m_page.host)
        return;
    m_page.host = std::make_unique<TerminalPageHost>(QString(), m_urlOpener, m_pageUrl, m_transport);
    if (!m_page.host->isPageAlive()) {
        // A page that cannot load is nobody's spare.
        m_page.host.reset();
        return;
    }
    qCDebug(lcRealTerminal) << "SPARE_PAGE_LOADING" << m_page.host->pageInstanceId();
    Q_EMIT hostChanged();
}

TerminalSparePage::Page TerminalSparePage::take(const QString &paneId)
{
    m_refill.stop();
    if (m_page.host && !m_page.host->isPageAlive())
        drop();
    // A live host still waiting for its view stays on the shelf for a later take.
    if (!hasView())
        return {};
    Page page = std::move(m_page);
    // Cleared before hostChanged, so listeners already see no spare.
    m_page = {};
    page.host->setPaneId(paneId);
    Q_EMIT hostChanged();
    return page;
}

void TerminalSparePage::drop()
{
    m_refill.stop();
    if (!m_page.host)
        return;
    Page page = std::move(m_page);
    m_page = {};
    page.host->teardown();
    // The view goes before the page it binds to.
    if (page.view)
        page.view->deleteLater();
    // Deferred like the view's deletion and posted after it, so the view is deleted first.
    page.host.release()->deleteLater();
    Q_EMIT hostChanged();
}
