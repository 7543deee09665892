/*
 * Turns a key press and the composer's state into one action, without side effects. A shown
 * palette claims its keys first in decide; arrows are then matched against the modifiers as reduce
 * folds them. The line discard works on a draft by itself, and keyName translates only the four
 * arrow-sending actions.
 */
#include "ComposerKeyRules.h"

#include <algorithm>

namespace ComposerKeyRules {

ReducedModifiers reduce(Qt::KeyboardModifiers modifiers)
{
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    ReducedModifiers reduced;
    // Ctrl+Shift becomes command and leaves shift false, so it equals {true, false, false}; Ctrl
    // alone sets nothing.
    reduced.command = ctrl && shift;
    reduced.shift = shift && !ctrl;
    reduced.option = modifiers.testFlag(Qt::AltModifier);
    return reduced;
}

bool isCommandOnly(Qt::KeyboardModifiers modifiers)
{
    return reduce(modifiers) == ReducedModifiers{true, false, false};
}

Action decide(const Input &input)
{
    if (!input.fieldFocused || !input.paneSelected)
        return Action::Pass;
    // The palette takes its keys whatever the modifiers; a key it doesn't use, such as Left, goes
    // on to the arrow rules below.
    if (input.paletteShown) {
        switch (input.key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return Action::PaletteChoose;
        case Qt::Key_Down:
            return Action::PaletteNext;
        case Qt::Key_Up:
            return Action::PalettePrevious;
        case Qt::Key_Escape:
            return Action::PaletteDismiss;
        default:
            break;
        }
    }
    const ReducedModifiers reduced = reduce(input.modifiers);
    const bool plain = reduced == ReducedModifiers{};
    const bool commandOnly = reduced == ReducedModifiers{true, false, false};
    const bool keyToPane = plain && input.draftEmpty && input.canSend;
    switch (input.key) {
    case Qt::Key_Left:
        return keyToPane ? Action::SendLeft : Action::Pass;
    case Qt::Key_Right:
        return keyToPane ? Action::SendRight : Action::Pass;
    case Qt::Key_Up:
        if (commandOnly)
            return Action::HistoryOlder;
        return keyToPane ? Action::SendUp : Action::Pass;
    case Qt::Key_Down:
        if (commandOnly)
            return Action::HistoryNewer;
        return keyToPane ? Action::SendDown : Action::Pass;
    default:
        return Action::Pass;
    }
}

LineDiscard lineDiscardResult(const QString &text, int caretUTF16Offset)
{
    const int caret = std::clamp(caretUTF16Offset, 0, int(text.size()));
    // The search starts before the caret: in "ab\ncd" with caret 4 it finds 2, so "c" goes and the
    // result is "ab\nd" with caret 3. Caret 0 is handled apart because a start of -1 would search
    // from the end of the text.
    const qsizetype lastFeed = caret > 0 ? text.lastIndexOf(QLatin1Char('\n'), caret - 1) : -1;
    const int lineStart = lastFeed < 0 ? 0 : int(lastFeed) + 1;
    QString result = text;
    result.remove(lineStart, caret - lineStart);
    return {result, lineStart};
}

QString keyName(Action action)
{
    switch (action) {
    case Action::SendLeft:
        return QStringLiteral("Left");
    case Action::SendRight:
        return QStringLiteral("Right");
    case Action::SendUp:
        return QStringLiteral("Up");
    case Action::SendDown:
        return QStringLiteral("Down");
    default:
        return {};
    }
}

} // namespace ComposerKeyRules
