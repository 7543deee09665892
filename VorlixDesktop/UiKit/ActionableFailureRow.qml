import QtQuick
import QtQuick.Layouts
import Vorlix.UiKit

// One line for a failed relay request: the readable message for its raw text
// and, when the failure has a remedy (or a retry was given), a button for it.
RowLayout {
    id: row
    property string raw
    // A function that repeats the failed operation, or undefined.
    property var retry: undefined

    readonly property bool hasRetry: typeof retry === "function"
    // Worded again when the language changes.
    readonly property actionableFailure resolved: (ActionableFailureResolver.wording,
                                                  ActionableFailureResolver.resolveText(raw, hasRetry))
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
