#pragma once

#include <QString>

// One built-in slash command of an agent: the word typed after "/" and the
// line the palette shows beside it.
struct SlashCommand {
    QString name;
    QString summary;

    bool operator==(const SlashCommand &) const = default;
};
