#pragma once

#include <QUrl>

// A web link found in converted text: its range (UTF-16 units) and address.
struct AnsiLink {
    qsizetype start = 0;
    qsizetype length = 0;
    QUrl url;

    bool operator==(const AnsiLink &) const = default;
};
