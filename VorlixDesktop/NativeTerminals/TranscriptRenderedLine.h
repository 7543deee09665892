#pragma once

#include <AnsiCore/AnsiStyledText.h>

#include <QList>
#include <QStringList>

// One transcript line converted for the canvas: its styled text (with its
// http(s) links) and whether it is a rule line drawn without wrapping.
struct TranscriptRenderedLine {
    AnsiStyledText styled;
    bool rule = false;

    // Converts lines one by one: a style left open by a line ends with it.
    static QList<TranscriptRenderedLine> render(const QStringList &lines);
};
