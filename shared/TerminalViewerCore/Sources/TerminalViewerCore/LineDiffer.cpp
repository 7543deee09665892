#include "LineDiffer.h"

#include <QHashFunctions>

namespace {

QString normalizedLineEnds(const QString &text)
{
    if (!text.contains(QLatin1Char('\r')))
        return text;
    QString out = text;
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.remove(QLatin1Char('\r'));
    return out;
}

// The prefix function of the pattern: for each position, the length of the
// longest proper prefix that also ends there.
QList<qsizetype> prefixFunction(const QList<QStringView> &pattern)
{
    QList<qsizetype> pi(pattern.size(), 0);
    for (qsizetype i = 1; i < pattern.size(); ++i) {
        qsizetype k = pi.at(i - 1);
        while (k > 0 && pattern.at(i) != pattern.at(k))
            k = pi.at(k - 1);
        if (pattern.at(i) == pattern.at(k))
            ++k;
        pi[i] = k;
    }
    return pi;
}

QStringList owned(const QList<QStringView> &views, qsizetype from)
{
    QStringList out;
    out.reserve(views.size() - from);
    for (qsizetype i = from; i < views.size(); ++i)
        out.append(views.at(i).toString());
    return out;
}

} // namespace

LineDiffer::LineDiffer(qsizetype maxLines) : m_maxLines(std::max<qsizetype>(1, maxLines)) {}

void LineDiffer::reset()
{
    m_lines.clear();
    m_previousText.clear();
    m_previousTail.clear();
    m_previousCount = 0;
    m_previousHead = {};
}

bool LineDiffer::operator==(const LineDiffer &other) const
{
    return m_maxLines == other.m_maxLines && m_lines == other.m_lines && m_previousCount == other.m_previousCount
           && m_previousHead == other.m_previousHead && m_previousTail == other.m_previousTail;
}

LineDiffer::Fingerprint LineDiffer::fingerprint(QStringView text)
{
    return {qHash(text, size_t(0x9E3779B97F4A7C15ull)), qHash(text, size_t(0xC2B2AE3D27D4EB4Full))};
}

// The largest k for which the last k lines of oldTail equal the first k of
// fresh; 0 when there is none.
qsizetype LineDiffer::overlap(const QList<QStringView> &oldTail, const QList<QStringView> &fresh)
{
    const qsizetype t = oldTail.size();
    const qsizetype limit = std::min(t, fresh.size());
    if (limit == 0)
        return 0;
    // Anchors: old lines equal to the first new line, longest overlap first.
    // Each verification stops at its first difference; when they cost more
    // than a linear pass would, the prefix-function search takes over.
    const QStringView first = fresh.front();
    qsizetype work = 0;
    const qsizetype budget = 2 * (t + fresh.size()) + 16;
    for (qsizetype j = t - limit; j < t; ++j) {
        ++work;
        if (oldTail.at(j) != first)
            continue;
        qsizetype i = 1;
        while (j + i < t && oldTail.at(j + i) == fresh.at(i))
            ++i;
        work += i;
        if (j + i == t)
            return t - j;
        if (work > budget)
            break;
    }
    if (work <= budget)
        return 0;

    // Longest prefix of fresh[0, limit) that ends exactly at the end of oldTail.
    const QList<QStringView> pattern = fresh.mid(0, limit);
    const QList<qsizetype> pi = prefixFunction(pattern);
    qsizetype q = 0;
    for (qsizetype j = t - limit; j < t; ++j) {
        while (q > 0 && (q == limit || pattern.at(q) != oldTail.at(j)))
            q = pi.at(q - 1);
        if (pattern.at(q) == oldTail.at(j))
            ++q;
    }
    return q;
}

void LineDiffer::adopt(const QList<QStringView> &fresh)
{
    const qsizetype from = std::max<qsizetype>(0, fresh.size() - m_maxLines);
    m_lines = owned(fresh, from);
}

LineDiffer::Change LineDiffer::apply(const QString &capture)
{
    QString text = normalizedLineEnds(capture);
    QList<QStringView> fresh = QStringView(text).split(u'\n');
    const qsizetype n = fresh.size();

    // The new capture as it will be kept: its last lines and the fingerprint above them.
    const qsizetype keptFrom = std::max<qsizetype>(0, n - previousCaptureLimit);
    const qsizetype keptOffset = keptFrom > 0 ? qsizetype(fresh.at(keptFrom).data() - text.constData()) : 0;
    const Fingerprint head = keptFrom > 0 ? fingerprint(QStringView(text).left(keptOffset)) : Fingerprint{};

    // Unchanged: the same number of lines, the same head and the same kept lines.
    const qsizetype m = m_previousCount;
    const qsizetype t = m_previousTail.size();
    if (n == m && head == m_previousHead && fresh.mid(keptFrom) == m_previousTail)
        return Change::none();

    // Remember the new capture, keeping the old one for the overlap search.
    QString oldText = std::exchange(m_previousText, QString());
    QList<QStringView> oldTail = std::exchange(m_previousTail, {});
    const Fingerprint oldHead = m_previousHead;
    if (keptFrom > 0) {
        m_previousText = text.mid(keptOffset);
        m_previousTail = QStringView(m_previousText).split(u'\n');
    } else {
        m_previousText = text;
        m_previousTail = fresh;
        // The views point into `text`, which now shares its data with m_previousText.
    }
    m_previousCount = n;
    m_previousHead = head;

    if (m == 0) {
        const bool hadLines = !m_lines.isEmpty();
        adopt(fresh);
        return hadLines ? Change::replace(m_lines) : Change::append(m_lines, 0);
    }

    qsizetype k = 0;
    // The whole previous capture, longer than what was kept, as the start of the new one.
    if (m > t && m <= n && fingerprint(QStringView(text).left(qsizetype(fresh.at(m - t).data() - text.constData()))) == oldHead
        && fresh.mid(m - t, t) == oldTail)
        k = m;
    if (k == 0)
        k = overlap(oldTail, fresh);

    if (k == 0) {
        adopt(fresh);
        return Change::replace(m_lines);
    }
    if (k == n)
        return Change::none();
    QStringList appended = owned(fresh, k);
    m_lines.append(appended);
    const qsizetype dropped = std::max<qsizetype>(0, m_lines.size() - m_maxLines);
    if (dropped > 0)
        m_lines.remove(0, dropped);
    return Change::append(std::move(appended), dropped);
}
