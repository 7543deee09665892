import QtQuick
import QtQuick.Layouts
import Vorlix.UiKit

// A page's load state where its list would be: the loading row (spinner and
// text), the empty state, the unavailable state or the failure (worded now,
// with its remedy, or a retry when the page gives one). Nothing is drawn
// while the page's list is shown, so the view hides itself then.
Item {
    id: view
    property loadState load
    // The page's list is on screen: no row is drawn.
    property bool listShown: false
    // When the empty state shows; pages whose "loaded" can still list nothing widen it.
    property bool showsEmpty: load.isEmpty
    property string loadingText
    property string emptyIcon: "tray"
    property string emptyTitle
    // The state's own notice when it has one.
    property string emptyMessage: noticeText
    property string unavailableIcon: "exclamationmark.triangle"
    property string unavailableTitle
    property string unavailableMessage: noticeText
    property string failedIcon: "exclamationmark.triangle"
    property string failedTitle
    // Shown instead of a failure no relay error rule explains ("" shows its own text).
    property string unexplainedMessage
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
    // Worded again when the language changes.
    readonly property string noticeText: ActionableFailureResolver.wording >= 0 ? load.text : ""
    readonly property actionableFailure failure: (ActionableFailureResolver.wording,
                                                 ActionableFailureResolver.resolve(load.failure, hasRetry))
    readonly property bool showsLoading: !listShown && load.isBusy
    readonly property bool showsEmptyRow: !listShown && showsEmpty && !load.isBusy && !load.isUnavailable && !load.isFailed
    readonly property bool showsUnavailable: !listShown && load.isUnavailable
    readonly property bool showsFailed: !listShown && load.isFailed

    visible: showsLoading || showsEmptyRow || showsUnavailable || showsFailed
    implicitWidth: Math.max(loadingRow.implicitWidth, empty.implicitWidth, unavailable.implicitWidth, failed.implicitWidth)
    implicitHeight: showsLoading ? loadingRow.implicitHeight + 2 * loadingPadding
        : showsEmptyRow ? empty.implicitHeight
        : showsUnavailable ? unavailable.implicitHeight
        : showsFailed ? failed.implicitHeight : 0

    RowLayout {
        id: loadingRow
        objectName: view.loadingName
        anchors.centerIn: parent
        visible: view.showsLoading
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
    SurfaceEmptyState {
        id: empty
        objectName: view.emptyName
        anchors.fill: parent
        visible: view.showsEmptyRow
        icon: view.emptyIcon
        title: view.emptyTitle
        message: view.emptyMessage
    }
    SurfaceEmptyState {
        id: unavailable
        objectName: view.unavailableName
        anchors.fill: parent
        visible: view.showsUnavailable
        icon: view.unavailableIcon
        title: view.unavailableTitle
        message: view.unavailableMessage
    }
    SurfaceEmptyState {
        id: failed
        objectName: view.failedName
        anchors.fill: parent
        visible: view.showsFailed
        icon: view.failedIcon
        title: view.failedTitle
        message: view.unexplainedMessage !== "" && view.failure.code === "" ? view.unexplainedMessage
                                                                           : view.failure.message
        actionTitle: view.failure.actionTitle !== "" ? view.failure.actionTitle : undefined
        action: view.failure.actionTitle === "" ? undefined : function() {
            if (view.failure.isRemedy)
                ActionableFailureResolver.performRemedy(view.failure.code)
            else if (view.hasRetry)
                view.retry()
        }
    }
}
