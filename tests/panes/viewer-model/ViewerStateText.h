#pragma once

// ViewerState in test failure messages.

#include <TerminalViewerCore/ViewerState.h>

#include <QByteArray>

inline char *toString(const ViewerState &state)
{
    return qstrdup(qPrintable(state.debugText()));
}
