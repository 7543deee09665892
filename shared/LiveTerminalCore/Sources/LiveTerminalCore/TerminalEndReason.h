#pragma once

#include <QObject>

// Why a terminal session ended, as far as the takeover chrome needs it.
namespace TerminalEndReason {
Q_NAMESPACE

// Where the pane was opened instead when this view was displaced.
enum class DisplacedElsewhere {
    openedThere,  // the same pane was opened on another client
    otherDevice,  // another device took the pane
};
Q_ENUM_NS(DisplacedElsewhere)

} // namespace TerminalEndReason
