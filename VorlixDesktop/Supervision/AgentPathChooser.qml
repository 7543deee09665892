import QtQuick
import QtQuick.Dialogs
import Vorlix.UiKit
import Vorlix.Supervision

// Asks the user for the project folder or the agent's command-line tool when
// the agents' setup asks for a file choice, and hands the pick (or an empty
// answer for Cancel) back. The app creates one, with the agents' setup.
QtObject {
    id: root
    required property AgentSetup agents

    property FolderDialog folderDialog: FolderDialog {
        objectName: "projectFolderDialog"
        title: root.agents.fileChoiceTitle
        onAccepted: root.agents.completeFileChoice(selectedFolder)
        onRejected: root.agents.completeFileChoice("")
    }

    property FileDialog fileDialog: FileDialog {
        objectName: "agentBinaryDialog"
        title: root.agents.fileChoiceTitle
        fileMode: FileDialog.OpenFile
        onAccepted: root.agents.completeFileChoice(selectedFile)
        onRejected: root.agents.completeFileChoice("")
    }

    property Connections requests: Connections {
        target: root.agents
        function onFileChoiceChanged() {
            if (root.agents.fileChoice === AgentSetup.None)
                return
            const dialog = root.agents.fileChoice === AgentSetup.ProjectFolder ? root.folderDialog : root.fileDialog
            dialog.parentWindow = WindowAttachedAlert.hostWindow()
            dialog.open()
        }
    }
}
