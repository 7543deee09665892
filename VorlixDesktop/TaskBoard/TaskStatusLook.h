#pragma once

#include <RelayClientCore/RelayTaskStatus.h>

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// How a task's status reads on the board and in its sheet: the word's text
// key and the tone of its dot, word and chip. Views map each tone to a theme
// colour (StatusTint.qml).
namespace TaskStatusTone {
Q_NAMESPACE
QML_ELEMENT

enum class Tone { Accent, Review, Attention, Muted };
Q_ENUM_NS(Tone)

} // namespace TaskStatusTone

struct TaskStatusLook {
    QString wordKey;
    TaskStatusTone::Tone tone = TaskStatusTone::Tone::Muted;

    static TaskStatusLook of(RelayTaskStatus status);
    bool operator==(const TaskStatusLook &) const = default;
};
