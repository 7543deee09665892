#pragma once

// A pseudo-language for the layout check: every English text with its
// letters accented and its words made 40 % longer, placeholders and markup
// kept, so a view that only fits English shows where it breaks.

#include <QString>

namespace PseudoLanguage {

// The pseudo form of one text.
QString of(const QString &english);

// Writes the pseudo form of every English table as the English table of the
// app's resource bundle beside this program, where the app's texts are read
// first. Call it before the first text is read; false with the reason when
// it could not be written.
bool installOverEnglish(QString *why);

} // namespace PseudoLanguage
