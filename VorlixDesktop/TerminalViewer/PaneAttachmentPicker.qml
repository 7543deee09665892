import QtQuick
import QtQuick.Dialogs
import Vorlix.Panes
import Vorlix.TerminalViewer

// Chooses files, a folder or images from disk for the selected pane; what is
// chosen takes the road of a drop (staged for a pane of this machine, sent or
// uploaded to a pane of another one). Files and folders need two dialogs: one
// portal dialog cannot offer both.
Item {
    id: picker

    required property TerminalViewerModel viewerModel
    required property ImageAttachmentController imageController

    function presentFiles() { fileDialog.imagesOnly = false; fileDialog.open() }
    function presentImages() { fileDialog.imagesOnly = true; fileDialog.open() }
    function presentFolder() { folderDialog.open() }
    function present(imagesOnly) { imagesOnly ? presentImages() : presentFiles() }

    visible: false

    TerminalFileDropHandler {
        id: handler
        viewerModel: picker.viewerModel
        imageController: picker.imageController
    }

    LargeFolderQuestionAlert { handler: handler }

    FileDialog {
        id: fileDialog
        objectName: "attachmentFileDialog"
        property bool imagesOnly: false
        fileMode: FileDialog.OpenFiles
        nameFilters: imagesOnly ? AttachmentTexts.imageNameFilters() : []
        onAccepted: handler.deliverUrls(selectedFiles)
    }

    FolderDialog {
        id: folderDialog
        objectName: "attachmentFolderDialog"
        onAccepted: handler.deliverUrls([selectedFolder])
    }
}
