/*
 * Searches for "http" and puts each hit through a word-boundary check, a scheme check, an extent
 * scan, trimming of the end and a QUrl parse. A rejected hit resumes the search just after its
 * four letters, an accepted one after the link, so links come out in text order without overlap.
 */
#include "AnsiLinkDetector.h"

namespace AnsiLinkDetector {

namespace {

bool endsAddress(QChar c)
{
    const char16_t u = c.unicode();
    return c.isSpace() || u < 0x20 || u == 0x7F || u == u'<' || u == u'>' || u == u'"' || u == u'`'
        || c.category() == QChar::Other_Control;
}

bool isTrailingPunctuation(QChar c)
{
    switch (c.unicode()) {
    case u'.': case u',': case u';': case u':': case u'!': case u'?': case u'\'':
        return true;
    default:
        return false;
    }
}

// Closing brackets at the end that have no opening partner inside the address.
bool isUnbalancedClose(QStringView address)
{
    // Needs a non-empty address; detect() calls this only while something follows the scheme.
    const QChar last = address.back();
    QChar open;
    switch (last.unicode()) {
    case u')': open = u'('; break;
    case u']': open = u'['; break;
    case u'}': open = u'{'; break;
    default: return false;
    }
    // With an ending like x(b)) and no other brackets the counts are 1 and 2, so one bracket goes;
    // at 1 and 1 the next stays.
    return address.count(open) < address.count(last);
}

// The length of "http://" or "https://" at `at`, or 0.
qsizetype schemeLength(QStringView text, qsizetype at)
{
    if (text.mid(at, 7).compare(u"http://", Qt::CaseInsensitive) == 0)
        return 7;
    if (text.mid(at, 8).compare(u"https://", Qt::CaseInsensitive) == 0)
        return 8;
    return 0;
}

} // namespace

QList<AnsiLink> detect(QStringView plain)
{
    QList<AnsiLink> links;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = plain.indexOf(u"http", from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        from = at + 4;
        if (at > 0 && plain.at(at - 1).isLetterOrNumber())
            continue;
        const qsizetype scheme = schemeLength(plain, at);
        if (scheme == 0)
            continue;
        qsizetype end = at + scheme;
        while (end < plain.size() && !endsAddress(plain.at(end)))
            ++end;
        // One unit goes per pass and the tests run again, so mixed endings such as ")." peel off
        // in turn.
        while (end > at + scheme) {
            const QStringView address = plain.mid(at, end - at);
            if (isTrailingPunctuation(address.back()) || isUnbalancedClose(address))
                --end;
            else
                break;
        }
        // The emptiness test must come first: with nothing after the scheme, at + scheme can be
        // the end of the text.
        if (end == at + scheme || !plain.at(at + scheme).isLetterOrNumber())
            continue;
        const QUrl url(plain.mid(at, end - at).toString(), QUrl::TolerantMode);
        if (!url.isValid() || url.host().isEmpty())
            continue;
        links.append(AnsiLink{at, end - at, url});
        from = end;
    }
    return links;
}

} // namespace AnsiLinkDetector
