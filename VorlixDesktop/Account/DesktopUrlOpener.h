#pragma once

#include <Platform/UrlOpener.h>

// Opens http(s) addresses in the desktop's browser.
class DesktopUrlOpener final : public UrlOpener {
public:
    static DesktopUrlOpener &shared();
    bool open(const QUrl &url) override;
};
