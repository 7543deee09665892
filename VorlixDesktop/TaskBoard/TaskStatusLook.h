#pragma once

#include <RelayClientCore/RelayTaskStatus.h>

#include <UiKit/Tone.h>

#include <QString>

// How a task's status reads on the board and in its sheet: the word's text
// key and the tone of its dot, word and chip.
struct TaskStatusLook {
    QString wordKey;
    Tone::Value tone = Tone::Muted;

    static TaskStatusLook of(RelayTaskStatus status);
    bool operator==(const TaskStatusLook &) const = default;
};
