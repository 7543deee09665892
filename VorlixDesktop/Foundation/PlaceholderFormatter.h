#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <QVariant>
#include <QVariantList>

// Fills the printf-style placeholders of a translated text ("%1$@", "%2$d",
// "%d", "%@", "%.1f", "%%") from a list of values. Positional ("%2$@") and
// sequential ("%@") placeholders both take their value from the list by
// position. It never reads past the list and never trusts the text to name
// the right types: a placeholder without a value stays as written, and a value
// of another type is shown as text rather than misread.
class PlaceholderFormatter {
public:
    enum class Kind { Text, Integer, Real };

    struct Placeholder {
        int position = 0;  // 1-based index into the values
        Kind kind = Kind::Text;
        bool operator==(const Placeholder &other) const = default;
    };

    static QString format(const QString &text, const QVariantList &values,
                          const QLocale &locale = QLocale::c());

    // The placeholders of a text in the order they appear ("%%" is none).
    // A "%" that starts no placeholder this formatter knows sets
    // `*malformed` (when given).
    static QList<Placeholder> placeholders(const QString &text, bool *malformed = nullptr);
};
