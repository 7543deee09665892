/*
 * Filters the registry's table into the lists the navigation uses and spells a surface's shortcut
 * in two notations. all() drops the pushed pages once and keeps the result; surfaces(), setup()
 * and find() work on that list. shortcutHint() and linuxShortcutText() read the same key and
 * modifiers, and linuxShortcut() parses the text of the latter.
 */
#include "VorlixSurface.h"

#include "SurfaceRegistry.h"

const QList<VorlixSurface> &VorlixSurface::all()
{
    static const QList<VorlixSurface> table = [] {
        QList<VorlixSurface> rows;
        for (const SurfaceRegistry::Entry &entry : SurfaceRegistry::entries())
            if (entry.surface.section != Section::pushed)
                rows << entry.surface;
        return rows;
    }();
    return table;
}

QList<VorlixSurface> VorlixSurface::surfaces()
{
    QList<VorlixSurface> out;
    for (const VorlixSurface &s : all())
        if (s.section == Section::surfaces)
            out.append(s);
    return out;
}

QList<VorlixSurface> VorlixSurface::setup()
{
    QList<VorlixSurface> out;
    for (const VorlixSurface &s : all())
        if (s.section == Section::setup)
            out.append(s);
    return out;
}

std::optional<VorlixSurface> VorlixSurface::find(const QString &id)
{
    // Aliases are not matched, and a pushed page such as "sign-in" is not found, because all()
    // leaves those pages out.
    for (const VorlixSurface &s : all())
        if (s.id == id)
            return s;
    return std::nullopt;
}

std::optional<QString> VorlixSurface::shortcutHint() const
{
    if (!key)
        return std::nullopt;
    QString hint;
    if (modifiers & control)
        hint += QChar(0x2303);
    if (modifiers & option)
        hint += QChar(0x2325);
    if (modifiers & shift)
        hint += QChar(0x21E7);
    if (modifiers & command)
        hint += QChar(0x2318);
    hint += key->toUpper();
    return hint;
}

QKeySequence VorlixSurface::linuxShortcut() const
{
    const QString text = linuxShortcutText();
    return text.isEmpty() ? QKeySequence() : QKeySequence(text, QKeySequence::PortableText);
}

QString VorlixSurface::linuxShortcutText() const
{
    if (!key)
        return {};
    // Command maps to Ctrl+Shift; a shift already in the shortcut is the same key.
    QStringList parts;
    if ((modifiers & command) || (modifiers & control))
        parts << QStringLiteral("Ctrl");
    if (modifiers & option)
        parts << QStringLiteral("Alt");
    // Added whatever the modifiers are, so Command-K and Shift-Command-K both become
    // "Ctrl+Shift+K"; two surfaces must not differ by shift alone.
    parts << QStringLiteral("Shift");
    parts << QString(key->toUpper());
    return parts.join(u'+');
}

