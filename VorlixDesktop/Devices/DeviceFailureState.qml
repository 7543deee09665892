import QtQuick
import Vorlix.Devices

// A Devices section whose relay request failed: the section's title with the
// explanation, icon and button the failure presentation gives for it, worded
// again when the language changes.
DeviceSectionState {
    id: failed
    // What failed (a RelayFailure), bound to the store's. Held as handed over,
    // not as a typed copy: the store announces it again after a language
    // switch, and an equal typed copy would keep still.
    property var cause
    readonly property deviceFailurePresentation failure: DeviceApprovalStore.presentFailure(cause)

    tone: DeviceSectionState.Tone.Failure
    icon: failure.icon
    message: failure.message
    detail: failure.detail
    actionTitle: failure.actionTitle
    actionIdentifier: "failure-action-" + (failure.code !== "" ? failure.code : "retry")
    // It takes the place of what failed: read as an alert.
    Accessible.role: Accessible.AlertMessage
    Accessible.name: title
    Accessible.description: message
}
