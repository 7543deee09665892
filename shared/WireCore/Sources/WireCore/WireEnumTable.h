/*
 * Translates between an enumeration's values, their wire text and their labels by scanning a fixed
 * array from the front. A value without an entry gives an empty string, an unknown spelling gives
 * none, and of repeated entries the first wins.
 */
#pragma once

#include <QList>
#include <QString>

#include <array>
#include <cstddef>
#include <optional>

// One enumeration's values with their wire spelling and English label, in the
// order the wire lists them.
template <typename Enum>
struct WireEnumEntry {
    Enum value;
    // Only the pointers are kept, so the texts must outlive the table; they are read as Latin-1.
    const char *wire;
    const char *label;
};

template <typename Enum, std::size_t Count>
class WireEnumTable {
public:
    constexpr explicit WireEnumTable(std::array<WireEnumEntry<Enum>, Count> entries) : m_entries(entries) {}

    QString wire(Enum value) const
    {
        for (const auto &e : m_entries)
            if (e.value == value)
                return QString::fromLatin1(e.wire);
        return {};
    }

    QString label(Enum value) const
    {
        for (const auto &e : m_entries)
            if (e.value == value)
                return QString::fromLatin1(e.label);
        return {};
    }

    std::optional<Enum> fromWire(const QString &text) const
    {
        // The comparison is exact, letter case included.
        for (const auto &e : m_entries)
            if (text == QLatin1String(e.wire))
                return e.value;
        return std::nullopt;
    }

    QList<Enum> all() const
    {
        QList<Enum> out;
        for (const auto &e : m_entries)
            out.append(e.value);
        return out;
    }

private:
    std::array<WireEnumEntry<Enum>, Count> m_entries;
};
