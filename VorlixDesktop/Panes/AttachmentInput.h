#pragma once

#include <QString>

#include <functional>
#include <optional>

// A text input that attachment paths can be typed into: the composer's field
// or the live terminal, for one pane or (none) any pane. `insert` answers
// whether it took the text.
struct AttachmentInput {
    enum class Kind { Composer, Terminal };

    Kind kind = Kind::Composer;
    std::optional<QString> paneId;
    std::function<bool(const QString &text)> insert;
};
