import QtQuick
import QtQuick.Dialogs
import Vorlix.Supervision

// The two pickers of an AgentPathChooser, made when it first needs one (the
// dialogs' module loads only then). Each hands its pick, or an empty answer
// for Cancel, back to the chooser's agents' setup.
QtObject {
    id: dialogs
    required property AgentPathChooser chooser

    property FolderDialog folderDialog: FolderDialog {
        objectName: "projectFolderDialog"
        title: dialogs.chooser.agents.fileChoiceTitle
        onAccepted: dialogs.chooser.agents.completeFileChoice(selectedFolder)
        onRejected: dialogs.chooser.agents.completeFileChoice("")
    }

    property FileDialog fileDialog: FileDialog {
        objectName: "agentBinaryDialog"
        title: dialogs.chooser.agents.fileChoiceTitle
        fileMode: FileDialog.OpenFile
        onAccepted: dialogs.chooser.agents.completeFileChoice(selectedFile)
        onRejected: dialogs.chooser.agents.completeFileChoice("")
    }
}
