import QtQuick
import Vorlix.UiKit
import Vorlix.TerminalViewer

// Asks over the window whether a large folder is copied into a pane's uploads,
// each time the handler raises the question; closing the alert declines. The
// keyboard goes back where it was (the terminal, mostly) once it is answered.
Item {
    id: root

    required property TerminalFileDropHandler handler
    property LargeFolderQuestion question: null
    // What had the keyboard when the question came (null once it is gone).
    property Item focusBefore: null

    visible: false

    WindowAlert {
        id: alert
        objectName: "largeFolderAlert"
        title: root.question ? root.question.title : ""
        message: root.question ? root.question.body : ""
        buttons: root.question ? [root.question.copyLabel, root.question.cancelLabel] : []
        onCompleted: (response) => {
            const question = root.question
            root.question = null
            if (root.focusBefore)
                root.focusBefore.forceActiveFocus()
            root.focusBefore = null
            if (question)
                question.answer(response === 0)
        }
    }

    Connections {
        target: root.handler
        function onLargeFolderQuestion(question) {
            root.question = question
            root.focusBefore = root.Window.window ? root.Window.window.activeFocusItem : null
            alert.present()
        }
        function onQuestionClosed() {
            alert.dismiss()
        }
    }
}
