#pragma once

#include <QString>

#include <optional>

// The progress record of one delivery of a file to a pane: the file's name,
// whether the pane was on another machine, the fraction sent (none before the
// first report) and its phase.
struct AttachmentTransfer {
    enum class Phase { Copying, Attached, Failed };

    QString name;
    bool isRemote = false;
    std::optional<double> fraction;
    Phase phase = Phase::Copying;

    bool operator==(const AttachmentTransfer &) const = default;
};
