#pragma once

#include <QString>
#include <Qt>

// How the composer takes a key before its text field sees it. The app's own
// shortcuts use Ctrl+Shift where a Mac would use Command (message recall is
// Ctrl+Shift+Up/Down, send is Ctrl+Shift+Return); Alt stands for Option; a
// plain Ctrl keeps its terminal meaning and does not count here, so Ctrl+Up
// is a plain Up.
namespace ComposerKeyRules {

enum class Action {
    Pass,
    PaletteChoose,
    PaletteNext,
    PalettePrevious,
    PaletteDismiss,
    SendLeft,
    SendRight,
    SendUp,
    SendDown,
    HistoryOlder,
    HistoryNewer,
};

struct Input {
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    bool fieldFocused = false;
    bool paneSelected = false;
    bool paletteShown = false;
    // The draft has no character at all (spaces count as text).
    bool draftEmpty = true;
    bool canSend = false;
};

// The modifiers that count for arrow keys, in the Mac's terms.
struct ReducedModifiers {
    bool command = false;
    bool option = false;
    bool shift = false;
    bool operator==(const ReducedModifiers &) const = default;
};
ReducedModifiers reduce(Qt::KeyboardModifiers modifiers);
// Ctrl+Shift and nothing else that counts.
bool isCommandOnly(Qt::KeyboardModifiers modifiers);

Action decide(const Input &input);

// Control-U of a shell on a draft: removes the current line up to the caret
// (UTF-16 offsets). Returns the new text and caret.
struct LineDiscard {
    QString text;
    int caret = 0;
    bool operator==(const LineDiscard &) const = default;
};
LineDiscard lineDiscardResult(const QString &text, int caretUTF16Offset);

// The tmux key name of a send action; empty for other actions.
QString keyName(Action action);

} // namespace ComposerKeyRules
