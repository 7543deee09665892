import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Teams

// The Agent Team page (surface "crew-control"): the agent teams and agent
// groups of the machine the interface acts on. Header, a hairline, then the
// search with its counts, the open create forms and the roster in one lazy
// list, and the last command's outcome below. The page's state and decisions
// live in its CrewControlPage; the roster and the commands in the app's
// CrewControlManager. Every appearance reloads the roster.
GlassWindowRoot {
    id: view
    objectName: "crewControlView"
    surface: "glass-window-root"

    readonly property CrewControlPage page: pageState

    // The stock controls of the forms and menus (spin boxes, pickers) in the
    // theme's colours, light and dark.
    palette.base: VovevTheme.panel
    palette.alternateBase: VovevTheme.hoverFill
    palette.window: VovevTheme.panel
    palette.button: VovevTheme.hoverFill
    palette.buttonText: VovevTheme.textPrimary
    palette.text: VovevTheme.textPrimary
    palette.windowText: VovevTheme.textPrimary
    palette.highlight: VovevTheme.accent
    palette.mid: VovevTheme.hairline
    palette.dark: VovevTheme.textMuted


    CrewControlPage {
        id: pageState
        manager: CrewControlManager
    }

    // Bound once the page is made: written as a grouped property, its
    // revision check sometimes refused this role and the page failed to load.
    Component.onCompleted: {
        view.palette.placeholderText = Qt.binding(() => VovevTheme.textMuted)
        pageState.appeared()
    }

    Item {
        id: readingColumn
        objectName: "crewReadingColumn"
        width: Math.min(view.width, 860)
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        onWidthChanged: pageState.reportColumnWidth(width)
        Component.onCompleted: pageState.reportColumnWidth(width)

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 24
            spacing: 0

            CrewPageHeader {
                Layout.fillWidth: true
                page: pageState
            }
            GlassHairlineDivider {
                Layout.fillWidth: true
                Layout.topMargin: 14
                Layout.bottomMargin: 14
            }
            FocusScrollFollower { flickable: roster }
            CrewRosterPanel {
                id: roster
                Layout.fillWidth: true
                Layout.fillHeight: true
                page: pageState
            }
            // The outcome of the last command, until the user dismisses it
            // or the next one replaces it.
            StatusBanner {
                objectName: "crewActionBanner"
                visible: pageState.manager !== null && !pageState.manager.actionOutcome.isNone
                Layout.fillWidth: true
                Layout.topMargin: 12
                tone: Tone.Accent
                icon: "info.circle.fill"
                message: pageState.manager ? pageState.manager.actionOutcome.text : ""
                dismissName: qsTr("crew.dismiss")
                dismissButton.objectName: "crewActionBannerDismiss"
                onDismissed: pageState.manager.clearActionOutcome()
            }
        }
    }

    // Removing a team.
    CrewDialog {
        objectName: "crewRemoveDialog"
        shown: pageState.confirmations.removePending
        title: pageState.confirmations.removeTitle
        message: pageState.confirmations.removeMessage
        destructive: true
        confirmText: pageState.confirmations.removeConfirmText
        confirmEnabled: pageState.confirmations.canConfirmRemove
        cancelText: qsTr("macos.crew_control_view.cancel")
        onConfirmed: pageState.confirmations.confirmRemove()
        onEnded: pageState.confirmations.dismissDialogs()
    }
    // Closing a group.
    CrewDialog {
        objectName: "crewCloseGroupDialog"
        shown: pageState.confirmations.groupClosePending
        title: qsTr("crew.close_group.title")
        message: LanguageManager.fill(qsTr("crew.close_group.message"), [pageState.confirmations.groupCloseName])
        destructive: true
        confirmText: qsTr("crew.close")
        confirmEnabled: pageState.confirmations.canConfirmGroupClose
        cancelText: qsTr("macos.crew_control_view.cancel")
        onConfirmed: pageState.confirmations.confirmGroupClose()
        onEnded: pageState.confirmations.dismissDialogs()
    }
    // Renaming a group or a team.
    CrewDialog {
        objectName: "crewRenameDialog"
        shown: pageState.confirmations.renaming !== ""
        title: pageState.confirmations.renaming === "group" ? qsTr("Rename group") : qsTr("Rename team")
        hasField: true
        fieldText: pageState.confirmations.renameText
        fieldPlaceholder: qsTr("crew.name_optional")
        message: pageState.confirmations.renameMessage
        confirmText: qsTr("crew.rename.save")
        confirmEnabled: pageState.confirmations.canSaveRename
        cancelText: qsTr("macos.crew_control_view.cancel")
        onFieldEdited: text => pageState.confirmations.renameText = text
        onConfirmed: pageState.confirmations.confirmRename()
        onEnded: pageState.confirmations.dismissDialogs()
    }
}
