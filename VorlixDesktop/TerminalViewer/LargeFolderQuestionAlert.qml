import QtQuick
import Vorlix.UiKit
import Vorlix.TerminalViewer

// Asks over the window whether a large folder is copied into a pane's uploads,
// each time the handler raises the question; closing the alert declines.
Item {
    id: root

    required property TerminalFileDropHandler handler
    property LargeFolderQuestion question: null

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
            if (question)
                question.answer(response === 0)
        }
    }

    Connections {
        target: root.handler
        function onLargeFolderQuestion(question) {
            root.question = question
            alert.present()
        }
        function onQuestionClosed() {
            alert.dismiss()
        }
    }
}
