#pragma once

#include "UrlOpener.h"

#include <QList>
#include <QUrl>

#include <functional>

// Records the addresses it is asked to open, and optionally acts on each one
// (a test's stand-in browser).
class InMemoryUrlOpener final : public UrlOpener {
public:
    using Browser = std::function<void(const QUrl &)>;

    explicit InMemoryUrlOpener(Browser browser = {}, bool succeeds = true)
        : m_browser(std::move(browser)), m_succeeds(succeeds)
    {
    }

    bool open(const QUrl &url) override
    {
        m_opened << url;
        if (m_succeeds && m_browser)
            m_browser(url);
        return m_succeeds;
    }

    const QList<QUrl> &opened() const { return m_opened; }

private:
    Browser m_browser;
    bool m_succeeds;
    QList<QUrl> m_opened;
};
