import QtQuick
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit

// One line for a failed relay request: the failure worded now and, when it
// has a remedy (or a retry was given), a button for it.
RowLayout {
    id: row
    // The failure, bound to its store's: `failure: store.spawnState.failure`.
    // Held as handed over, not as a typed copy: a typed property keeps still
    // when the store announces an equal failure again, which is how a language
    // switch reaches the texts shown.
    property var failure: none
    // No failure (an idle load state's), until a page binds `failure`.
    readonly property var none: idle.failure
    property loadState idle
    // A function that repeats the failed operation, or undefined.
    property var retry: undefined

    readonly property bool hasRetry: typeof retry === "function"
    readonly property actionableFailure resolved: ActionableFailureResolver.resolve(failure, hasRetry)
    readonly property bool hasAction: resolved.actionTitle !== ""
    readonly property string actionIdentifier: "failure-action-" + (resolved.code !== "" ? resolved.code : "retry")

    spacing: 8
    Accessible.role: Accessible.Grouping

    SymbolIcon {
        Layout.alignment: Qt.AlignTop
        name: "exclamationmark.triangle.fill"
        size: 11
        color: VovevTheme.systemOrangeText
    }
    Text {
        objectName: "failureMessage"
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
        text: row.resolved.message
        textFormat: Text.PlainText
        Accessible.name: text
        wrapMode: Text.Wrap
        font: FontScale.caption
        color: VovevTheme.textPrimary
    }
    GlassButton {
        objectName: row.actionIdentifier
        Accessible.description: AccessibleIdentifiers.describe(objectName)
        Layout.alignment: Qt.AlignTop
        visible: row.hasAction
        kind: GlassButtonStyle.Quiet
        text: row.resolved.actionTitle
        onClicked: {
            if (row.resolved.isRetry && row.hasRetry)
                row.retry()
            else if (row.resolved.isRemedy)
                ActionableFailureResolver.performRemedy(row.resolved.code)
        }
    }
}
