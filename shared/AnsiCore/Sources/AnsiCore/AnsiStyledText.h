#pragma once

#include "AnsiLink.h"
#include "AnsiRun.h"

#include <QList>
#include <QString>

// Text converted from ANSI-styled input: what is shown, character for
// character, and the runs that style it in order. Runs cover the text without
// gaps; links (only when asked for) lie over it.
struct AnsiStyledText {
    QString text;
    QList<AnsiRun> runs;
    QList<AnsiLink> links;

    bool operator==(const AnsiStyledText &) const = default;
};
