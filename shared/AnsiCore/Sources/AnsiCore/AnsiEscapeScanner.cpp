/*
 * Hops from one ESC to the next and returns the first that opens a complete sequence. No state is
 * kept between calls, so a caller walks a text by passing each match's end as the next start.
 */
#include "AnsiEscapeScanner.h"

#include <algorithm>

namespace AnsiEscapeScanner {

namespace {
constexpr char16_t kEsc = 0x1B;
constexpr char16_t kBel = 0x07;

bool isParameter(char16_t c) { return (c >= u'0' && c <= u'9') || c == u';'; }
bool isFinalLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
} // namespace

std::optional<Match> next(QStringView text, qsizetype from)
{
    const char16_t *data = text.utf16();
    const qsizetype size = text.size();
    qsizetype i = std::max<qsizetype>(from, 0);
    while (i < size) {
        const char16_t *esc = std::find(data + i, data + size, kEsc);
        i = esc - data;
        // Also covers a search that found no ESC, where i equals size.
        if (i + 1 >= size)
            return std::nullopt;
        const char16_t introducer = data[i + 1];
        if (introducer == u'[') {
            qsizetype j = i + 2;
            while (j < size && isParameter(data[j]))
                ++j;
            if (j < size && isFinalLetter(data[j]))
                return Match{i, j + 1};
        } else if (introducer == u']') {
            qsizetype j = i + 2;
            while (j < size && data[j] != kBel && data[j] != kEsc)
                ++j;
            if (j < size && data[j] == kBel)
                return Match{i, j + 1};
            if (j + 1 < size && data[j] == kEsc && data[j + 1] == u'\\')
                return Match{i, j + 2};
        }
        // Steps past this ESC only, so in ESC ] a ESC [ m the unfinished command is skipped and
        // the inner sequence matches.
        ++i;
    }
    return std::nullopt;
}

} // namespace AnsiEscapeScanner
