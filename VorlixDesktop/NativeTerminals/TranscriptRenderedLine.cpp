/*
 * Turns raw lines into styled ones, each parsed on its own with no style carried over.
 */
#include "TranscriptRenderedLine.h"

#include "TerminalCanvasColors.h"
#include "TranscriptCanvasRules.h"

#include <AnsiCore/AnsiParser.h>

QList<TranscriptRenderedLine> TranscriptRenderedLine::render(const QStringList &lines)
{
    QList<TranscriptRenderedLine> rendered;
    rendered.reserve(lines.size());
    for (const QString &line : lines) {
        TranscriptRenderedLine out;
        out.styled = AnsiParser::attributedText(line, TerminalCanvasColors::terminalForeground, AnsiPalette::adaptive(),
                                                false);
        AnsiParser::applyLinks(out.styled, out.styled.text, TerminalCanvasColors::terminalLink);
        // Tested on the styled text's characters rather than the raw line, where an escape
        // sequence would make a coloured rule fail the test.
        out.rule = TranscriptCanvasRules::isRuleLine(out.styled.text);
        rendered.append(std::move(out));
    }
    return rendered;
}
