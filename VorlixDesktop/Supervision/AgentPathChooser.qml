import QtQuick
import Vorlix.UiKit
import Vorlix.Supervision

// Asks the user for the project folder or the agent's command-line tool when
// the agents' setup asks for a file choice, and hands the pick (or an empty
// answer for Cancel) back. The app creates one, with the agents' setup; its
// dialogs are made at the first request.
QtObject {
    id: root
    required property AgentSetup agents

    property QtObject dialogs: null
    readonly property QtObject folderDialog: dialogs ? dialogs.folderDialog : null
    readonly property QtObject fileDialog: dialogs ? dialogs.fileDialog : null

    property Connections requests: Connections {
        target: root.agents
        function onFileChoiceChanged() {
            if (root.agents.fileChoice === AgentSetup.None)
                return
            // By address, not by type: the dialogs' module is not loaded before.
            if (!root.dialogs)
                root.dialogs = Qt.createComponent("AgentPathDialogs.qml").createObject(root, { "chooser": root })
            const dialog = root.agents.fileChoice === AgentSetup.ProjectFolder ? root.folderDialog : root.fileDialog
            dialog.parentWindow = WindowAttachedAlert.hostWindow()
            dialog.open()
        }
    }
}
