#pragma once

#include <QUrl>

// Opens an address in the user's browser (the system's handler for it).
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // False when no handler could be started.
    virtual bool open(const QUrl &url) = 0;
};
