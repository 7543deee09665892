// The task board's and Activity page's readers of outside bytes: the local
// task file that local tools write and the activity summary the daemon's tool
// prints. Any bytes give a list or a summary or none, never a crash; work
// items without a parent are left out, and a summary empty of activity has
// an empty today.
#include <TaskBoard/ActivitySummary.h>
#include <TaskBoard/LocalTaskFile.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const RelayTaskItem &task : LocalTaskFile::decode(bytes).value_or(QList<RelayTaskItem>())) {
        if (task.taskType == RelayTaskType::Work && !task.parentId)
            __builtin_trap();
    }
    if (const auto summary = ActivitySummary::decode(bytes)) {
        const bool empty = summary->isEmptyOfActivity();
        if (empty && !summary->today.isEmptyOfActivity())
            __builtin_trap();
    }
    return 0;
}
