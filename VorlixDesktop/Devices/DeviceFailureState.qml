import QtQuick
import Vorlix.Devices

// A Devices section whose relay request failed: the section's title with the
// explanation, icon and button the relay error rules give for its text.
DeviceSectionState {
    id: failed
    // The relay's text of the failure.
    property string raw
    readonly property deviceFailurePresentation failure: DeviceApprovalStore.presentFailure(raw)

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
