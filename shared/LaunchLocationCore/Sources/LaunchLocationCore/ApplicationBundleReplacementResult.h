#pragma once

#include <QString>

#include <optional>

// Where the previously installed copy lies in the trash after a replacement;
// none when nothing was installed at the destination.
struct ApplicationBundleReplacementResult {
    std::optional<QString> trashedApplicationPath;
    bool operator==(const ApplicationBundleReplacementResult &) const = default;
};
