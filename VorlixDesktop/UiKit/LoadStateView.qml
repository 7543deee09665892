import QtQuick
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit

// A page's load state where its list would be: the loading row (spinner and
// text), the empty state, the unavailable state or the failure (worded now,
// with its remedy, or a retry when the page gives one). Nothing is drawn
// while the page's list is shown, so the view hides itself then. In its
// compact form each state is one short row in a card (the empty state's
// compact form), for a state inside a section of a page.
Item {
    id: view
    // The page's state, bound to its store's: `load: store.loadState`. Held as
    // handed over, not as a typed copy: a typed property keeps still when the
    // store announces an equal state again, which is how a language switch
    // reaches the texts shown.
    property var load: unbound
    // Idle, until a page binds `load`.
    property loadState unbound
    // The page's list is on screen: no row is drawn.
    property bool listShown: false
    // When the empty state shows; pages whose "loaded" can still list nothing widen it.
    property bool showsEmpty: load.isEmpty
    property string loadingText
    // Under the loading text in the compact form.
    property string loadingMessage
    property string emptyIcon: "tray"
    property string emptyTitle
    // The state's own notice when it has one.
    property string emptyMessage: noticeText
    // A button under the empty state (a function, with its title), or undefined.
    property var emptyAction: undefined
    property var emptyActionTitle: undefined
    property var emptyActionIcon: undefined
    // The symbol's tone in the compact form.
    property int emptyTone: Tone.Muted
    property string unavailableIcon: "exclamationmark.triangle"
    property string unavailableTitle
    property string unavailableMessage: noticeText
    // What to do about it (a function, with its title), or undefined.
    property var unavailableAction: undefined
    property var unavailableActionTitle: undefined
    property var unavailableActionIcon: undefined
    property string unavailableActionName: "emptyStatePrimary"
    property string failedIcon: "exclamationmark.triangle"
    property string failedTitle
    property int failedTone: Tone.Muted
    // Shown instead of a failure no relay error rule explains ("" shows its own text).
    property string unexplainedMessage
    property bool compact: false
    // A function that reads again, or undefined.
    property var retry: undefined
    // Object names of the rows (tests and the layout check find them).
    property string loadingName: "loadStateLoading"
    property string emptyName: "loadStateEmpty"
    property string unavailableName: "loadStateUnavailable"
    property string failedName: "loadStateFailed"
    // Padding above and below the loading row when the view is laid out by its size.
    property int loadingPadding: 24

    readonly property bool hasRetry: typeof retry === "function"
    // Worded when read: the store announces its state again on a language switch.
    readonly property string noticeText: load.text
    readonly property actionableFailure failure: ActionableFailureResolver.resolve(load.failure, hasRetry)
    readonly property bool unexplained: unexplainedMessage !== "" && failure.code === ""
    readonly property bool showsLoading: !listShown && load.isBusy
    readonly property bool showsEmptyRow: !listShown && showsEmpty && !load.isBusy && !load.isUnavailable && !load.isFailed
    readonly property bool showsUnavailable: !listShown && load.isUnavailable
    readonly property bool showsFailed: !listShown && load.isFailed

    visible: showsLoading || showsEmptyRow || showsUnavailable || showsFailed
    implicitWidth: Math.max(loadingRow.implicitWidth, compactLoading.implicitWidth, empty.implicitWidth,
                            unavailable.implicitWidth, failed.implicitWidth)
    implicitHeight: showsLoading ? (compact ? compactLoading.implicitHeight : loadingRow.implicitHeight + 2 * loadingPadding)
        : showsEmptyRow ? empty.implicitHeight
        : showsUnavailable ? unavailable.implicitHeight
        : showsFailed ? failed.implicitHeight : 0

    RowLayout {
        id: loadingRow
        objectName: view.compact ? "" : view.loadingName
        anchors.centerIn: parent
        visible: view.showsLoading && !view.compact
        spacing: 8
        ProgressSpinner { running: loadingRow.visible; Layout.preferredWidth: 16; Layout.preferredHeight: 16 }
        Text {
            objectName: "loadStateLoadingText"
            text: view.loadingText
            textFormat: Text.PlainText
            font: FontScale.body
            color: VovevTheme.textMuted
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    Loader {
        id: compactLoading
        objectName: view.compact ? view.loadingName : ""
        anchors.fill: parent
        active: view.compact
        visible: view.showsLoading
        sourceComponent: SurfaceEmptyState {
            compact: true
            busy: true
            title: view.loadingText
            message: view.loadingMessage
        }
    }
    SurfaceEmptyState {
        id: empty
        objectName: view.emptyName
        anchors.fill: parent
        visible: view.showsEmptyRow
        compact: view.compact
        tone: view.emptyTone
        icon: view.emptyIcon
        title: view.emptyTitle
        message: view.emptyMessage
        action: view.emptyAction
        actionTitle: view.emptyActionTitle
        actionIcon: view.emptyActionIcon
    }
    SurfaceEmptyState {
        id: unavailable
        objectName: view.unavailableName
        anchors.fill: parent
        visible: view.showsUnavailable
        compact: view.compact
        actionName: view.unavailableActionName
        icon: view.unavailableIcon
        title: view.unavailableTitle
        message: view.unavailableMessage
        action: view.unavailableAction
        actionTitle: view.unavailableActionTitle
        actionIcon: view.unavailableActionIcon
    }
    SurfaceEmptyState {
        id: failed
        objectName: view.failedName
        anchors.fill: parent
        visible: view.showsFailed
        compact: view.compact
        tone: view.failedTone
        icon: view.failedIcon
        title: view.failedTitle
        message: view.unexplained ? view.unexplainedMessage : view.failure.message
        // The compact form keeps the failure's own words under the general sentence.
        detail: view.compact && view.unexplained ? view.noticeText : ""
        // As the actionable failure row names its button.
        actionName: view.compact ? "failure-action-" + (view.failure.code !== "" ? view.failure.code : "retry")
                                 : "emptyStatePrimary"
        actionTitle: view.failure.actionTitle !== "" ? view.failure.actionTitle : undefined
        action: view.failure.actionTitle === "" ? undefined : function() {
            if (view.failure.isRemedy)
                ActionableFailureResolver.performRemedy(view.failure.code)
            else if (view.hasRetry)
                view.retry()
        }
    }
    // A compact failure takes the place of what failed: it reads as an alert.
    Binding { target: view.compact ? failed.Accessible : null; property: "role"; value: Accessible.AlertMessage }
    Binding { target: view.compact ? failed.Accessible : null; property: "name"; value: view.failedTitle }
    Binding { target: view.compact ? failed.Accessible : null; property: "description"; value: failed.message }
}
