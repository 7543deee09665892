import QtQuick
import QtQuick.Dialogs
import Vorlix.UiKit

// Asks the user for the project folder or the agent's command-line tool when
// the status poller publishes a fileChoiceRequest, and hands the pick (or an
// empty answer for Cancel) back. The app creates one, with the poller.
QtObject {
    id: root
    required property var poller
    readonly property var request: poller ? poller.fileChoiceRequest : null

    property FolderDialog folderDialog: FolderDialog {
        objectName: "projectFolderDialog"
        title: root.request ? root.request.title : ""
        onAccepted: root.poller.completeFileChoice(selectedFolder)
        onRejected: root.poller.completeFileChoice("")
    }

    property FileDialog fileDialog: FileDialog {
        objectName: "agentBinaryDialog"
        title: root.request ? root.request.title : ""
        fileMode: FileDialog.OpenFile
        onAccepted: root.poller.completeFileChoice(selectedFile)
        onRejected: root.poller.completeFileChoice("")
    }

    onRequestChanged: {
        if (!request)
            return
        const dialog = request.kind === "projectFolder" ? folderDialog : fileDialog
        dialog.parentWindow = WindowAttachedAlert.hostWindow()
        dialog.open()
    }
}
