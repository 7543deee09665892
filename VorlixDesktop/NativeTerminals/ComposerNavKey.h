#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

// The keys of the composer's key strip, in the strip's order: what each sends
// to the pane (a tmux key name) and how its button reads. The labels are
// fixed English, as the key caps they stand for.
enum class ComposerNavKey { Up, Down, Left, Right, Enter, Escape, Tab, ClearLine };

namespace ComposerNavKeys {

struct Info {
    ComposerNavKey key;
    const char *rawValue;
    const char *keyName;
    const char *symbol;
    const char *accessibilityLabel;
    const char *helpText;
};

const std::array<Info, 8> &all();
const Info &info(ComposerNavKey key);
// Exactly the raw values ("up", "clearLine", ...); none otherwise.
std::optional<ComposerNavKey> fromRaw(QStringView raw);

} // namespace ComposerNavKeys
