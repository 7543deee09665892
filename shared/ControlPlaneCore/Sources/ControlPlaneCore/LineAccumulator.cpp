/*
 * Cuts a byte stream into lines, carrying the unfinished tail from one push to the next in
 * m_buffer. A push first completes the buffered line, then takes whole lines straight from the
 * incoming bytes, and finally buffers what is left. Each finished line is filtered for valid UTF-8
 * and blankness before it is handed out. Exceeding the size limit is final.
 */
#include "LineAccumulator.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

bool LineAccumulator::isValidUtf8(const char *data, qsizetype size)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    const auto *end = p + size;
    while (p < end) {
        // Plain ASCII, eight bytes at a time: a long reply line is mostly that.
        if (end - p >= 8) {
            // memcpy is used because p may be unaligned. The mask tests the top bit of all eight
            // bytes, so byte order does not matter; if one is set, the code below advances by a
            // single character.
            uint64_t word;
            std::memcpy(&word, p, sizeof word);
            if ((word & 0x8080808080808080ULL) == 0) {
                p += 8;
                continue;
            }
        }
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int extra;
        uint32_t cp;
        // C0 and C1 could only start overlong forms and are refused here, which is why the range
        // check below has no two-byte case.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The sequence needs extra + 1 bytes. E2 82 at the end leaves 2 with extra at 2, so it is
        // refused before p[2] would be read.
        if (end - p <= extra)
            return false;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // Refuses overlong forms, surrogates and values past the Unicode range: E0 80 80 decodes
        // to 0, and F4 90 80 80 to 0x110000.
        if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        p += extra + 1;
    }
    return true;
}

bool LineAccumulator::isBlank(QByteArrayView line)
{
    bool onlyAscii = true;
    for (char ch : line) {
        if (ch == ' ' || ch == '\t')
            continue;
        if (static_cast<unsigned char>(ch) < 0x80)
            return false;
        onlyAscii = false;
    }
    // An empty line also ends up here and counts as blank.
    if (onlyAscii)
        return true;
    // Unicode space separators (no-break space, em space, ideographic space, ...).
    const QString text = QString::fromUtf8(line);
    for (QChar ch : text) {
        if (ch != QLatin1Char('\t') && ch.category() != QChar::Separator_Space)
            return false;
    }
    return true;
}

void LineAccumulator::overflow()
{
    // Nothing resets this flag, so later pushes return at once. An empty result alone would not
    // tell the owner, since it also means that no line is complete yet.
    m_overflowed = true;
    m_buffer = QByteArray();
}

void LineAccumulator::take(QByteArrayView line, QList<QByteArray> &out)
{
    // Validity is checked before blankness because isBlank() decodes the bytes as UTF-8.
    if (line.isEmpty() || !isValidUtf8(line.data(), line.size()) || isBlank(line))
        return;
    out.append(line.toByteArray());
}

void LineAccumulator::takeBuffered(QList<QByteArray> &out)
{
    // The buffered line goes out as it is: a long line is not copied again.
    QByteArray line = std::exchange(m_buffer, QByteArray());
    if (line.isEmpty() || !isValidUtf8(line.constData(), line.size()) || isBlank(line))
        return;
    out.append(std::move(line));
}

QList<QByteArray> LineAccumulator::push(QByteArrayView bytes)
{
    QList<QByteArray> lines;
    if (m_overflowed || bytes.isEmpty())
        return lines;

    // The first LF of this push ends the buffered line, if any.
    const char *data = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype pos = 0;
    if (!m_buffer.isEmpty()) {
        const void *lf = std::memchr(data, '\n', size_t(size));
        if (!lf) {
            // The LF is not counted, and a line of exactly m_maxLineBytes still passes.
            if (m_buffer.size() + size > m_maxLineBytes) {
                overflow();
                return lines;
            }
            append(data, size);
            return lines;
        }
        const qsizetype cut = static_cast<const char *>(lf) - data;
        if (m_buffer.size() + cut > m_maxLineBytes) {
            overflow();
            return lines;
        }
        // When the push starts with the LF, cut is 0 and the buffered line is already whole.
        append(data, cut);
        takeBuffered(lines);
        pos = cut + 1;
    }
    while (pos < size) {
        const void *lf = std::memchr(data + pos, '\n', size_t(size - pos));
        if (!lf)
            break;
        const qsizetype end = static_cast<const char *>(lf) - data;
        if (end - pos > m_maxLineBytes) {
            overflow();
            // Lines already completed in this push are dropped too. With a limit of 10, "abc", an
            // LF and then 11 bytes without one return nothing, by the same rule further down.
            return {};
        }
        take(QByteArrayView(data + pos, end - pos), lines);
        pos = end + 1;
    }
    if (pos < size) {
        // m_buffer is empty by now, either from the start or through takeBuffered(), so the tail's
        // own size is all that counts.
        if (size - pos > m_maxLineBytes) {
            overflow();
            return {};
        }
        append(data + pos, size - pos);
    }
    return lines;
}

void LineAccumulator::append(const char *data, qsizetype size)
{
    // A long line arrives in many reads: its buffer at least doubles when it
    // grows, so the bytes already in it are copied a few times in all, not
    // once per read.
    const qsizetype needed = m_buffer.size() + size;
    if (needed > m_buffer.capacity())
        m_buffer.reserve(std::max(needed, 2 * m_buffer.capacity()));
    m_buffer.append(data, size);
}
