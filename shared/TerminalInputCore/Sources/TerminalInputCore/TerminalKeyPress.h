#pragma once

#include <QString>
#include <Qt>

// One key-down as the terminal's input path sees it, taken from the toolkit's
// key event on receipt. `key` is a Qt::Key; `modifiers` may hold Shift,
// Control, Alt (the terminal's Meta) and Meta (the desktop's Super key, never
// sent to the terminal); the keypad flag is ignored. `text` is what the key
// types with its modifiers; `textIgnoringModifiers` is the key's character
// with Shift alone applied (empty for keys without one).
struct TerminalKeyPress {
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    QString text;
    QString textIgnoringModifiers;
    bool autoRepeat = false;
    // Milliseconds: the time the window system stamped on the key's event.
    double atMs = 0;

    bool has(Qt::KeyboardModifier modifier) const { return modifiers.testFlag(modifier); }
};
