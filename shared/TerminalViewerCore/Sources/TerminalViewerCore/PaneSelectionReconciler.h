#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Which pane an unselected viewer shows once a roster is known: the
// remembered pane while the roster lists it, else the roster's first pane.
namespace PaneSelectionReconciler {

struct Resolution {
    std::optional<QString> paneId;
    bool isRestoredMemory = false;  // the pane is the remembered one

    bool operator==(const Resolution &) const = default;
};

Resolution resolve(const QStringList &liveIds, const std::optional<QString> &remembered);

} // namespace PaneSelectionReconciler
