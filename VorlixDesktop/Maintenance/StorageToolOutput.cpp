/*
 * Turns the tool's printed lines into running progress and a few end results, without storing the
 * output. Each line passes through take(), which checks the encoding, parses a JSON object at most
 * once and hands it both to readPieces() and to the reader. readPieces() gathers what the
 * end-of-run getters return, while the reader's event updates the progress. Lines must arrive in
 * printed order, since the first piece and the last breakdown depend on it.
 */
#include "StorageToolOutput.h"

#include <WireCore/JsonReader.h>
#include <WireCore/StrictUtf8.h>

#include <nlohmann/json.hpp>

namespace {

// A line break other than the line feed the line was split at.
bool hasOtherBreak(const QString &line)
{
    return std::any_of(line.cbegin(), line.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return u == u'\r' || u == u'\v' || u == u'\f' || u == 0x0085 || u == 0x2028 || u == 0x2029;
    });
}

} // namespace

bool StorageToolOutput::take(const QByteArray &line)
{
    const std::optional<QString> text = strictUtf8(line);
    if (!text) {
        // The flag is never set back, so one bad line empties the end results for the whole run,
        // while later lines still update the progress.
        m_text = false;
        return false;
    }
    // Read once: the same object gives the progress and the breakdown.
    const QString trimmed = text->trimmed();
    std::optional<nlohmann::json> object;
    std::optional<StorageBreakdown> asBreakdown;
    if (trimmed.startsWith(QLatin1Char('{'))) {
        object = JsonReader::parseObject(trimmed.toUtf8());
        if (object)
            asBreakdown = StorageBreakdown::fromJson(*object);
    }
    readPieces(*text, asBreakdown);

    // A line that is no JSON object is still passed on, as a null pointer.
    const StorageScanReader::Event event = m_reader.read(object ? &*object : nullptr, asBreakdown);
    using Kind = StorageScanReader::Event::Kind;
    switch (event.kind) {
    case Kind::Scanning:
        if (m_progress.currentItem == event.name)
            return false;
        m_progress.currentItem = event.name;
        return true;
    case Kind::Category: {
        const bool known = std::any_of(m_progress.completed.cbegin(), m_progress.completed.cend(),
                                       [&](const Category &c) { return c.name == *event.name; });
        // A repeated name keeps its first byte count, and a new name is dropped once 256 are held.
        if (known || m_progress.completed.size() >= maxCategories)
            return false;
        m_progress.completed << Category{*event.name, event.bytes};
        return true;
    }
    case Kind::Done:
        m_progress.currentItem.reset();
        return true;
    case Kind::Breakdown:
    case Kind::None:
        break;
    }
    return false;
}

void StorageToolOutput::readPieces(const QString &line, const std::optional<StorageBreakdown> &asBreakdown)
{
    const auto note = [this](const QString &piece) {
        // Both values are set once: later pieces cannot replace the first piece or a summary
        // already found.
        if (!m_firstPiece)
            m_firstPiece = piece;
        if (!m_freedSummary && piece.contains(QLatin1String("[clean] freed")))
            m_freedSummary = StorageScanReader::freedSummary(piece);
    };
    // Splitting and parsing again is needed only here: "a\r{...}" arrives as one line, but its
    // second piece may be a breakdown that take() did not see.
    if (!hasOtherBreak(line)) {
        // The whole line is its one piece, already read.
        if (line.isEmpty())
            return;
        note(line);
        if (asBreakdown)
            m_lastBreakdown = asBreakdown;
        return;
    }
    for (const QString &piece : StorageScanReader::lines(line)) {
        note(piece);
        const QString trimmed = piece.trimmed();
        if (!trimmed.startsWith(QLatin1Char('{')))
            continue;
        if (auto breakdown = StorageBreakdown::fromJson(trimmed.toUtf8()))
            m_lastBreakdown = std::move(breakdown);
    }
}

std::optional<QString> StorageToolOutput::firstLine() const
{
    if (!m_text || !m_firstPiece)
        return std::nullopt;
    return StorageScanReader::firstLine(*m_firstPiece);
}
