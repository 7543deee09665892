import QtQuick

// A loader whose item belongs to one key: a new key makes a new item, the
// same key keeps it, and an empty key shows nothing.
Loader {
    id: loader
    property string key: ""

    active: false
    onKeyChanged: {
        active = false
        active = key !== ""
    }
    Component.onCompleted: active = key !== ""
}
