#include "VorlixSurface.h"

namespace {

VorlixSurface row(const char *id, const char *title, const char *image, VorlixSurface::Section section,
                  std::optional<QChar> key = std::nullopt, int modifiers = 0)
{
    return VorlixSurface{QString::fromUtf8(id), QString::fromUtf8(title), QString::fromUtf8(image), section, key,
                         modifiers};
}

} // namespace

const QList<VorlixSurface> &VorlixSurface::all()
{
    using S = VorlixSurface::Section;
    static const QList<VorlixSurface> table{
        row("terminal-viewer", "Live Terminal", "terminal", S::surfaces, QChar(u'0'), command),
        row("crew-control", "Agent Team", "person.3", S::surfaces, QChar(u'1'), command),
        row("account-board", "Account Board", "square.grid.2x2", S::surfaces, QChar(u'2'), command),
        row("inbox", "Inbox", "tray", S::surfaces, QChar(u'3'), command),
        row("local-servers", "Local Servers", "server.rack", S::surfaces, QChar(u'4'), command),
        row("activity", "Activity", "chart.bar.xaxis", S::surfaces, QChar(u'5'), command),
        row("devices", "Devices", "checkmark.shield", S::surfaces, QChar(u'6'), command),
        row("skills", "Skills", "wrench.and.screwdriver", S::surfaces, QChar(u'k'), shift | command),
        row("settings", "Settings", "gearshape", S::surfaces, QChar(u','), command),
        row("setup-status", "Get this computer ready", "checklist", S::setup, QChar(u'g'), command),
    };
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
    parts << QStringLiteral("Shift");
    parts << QString(key->toUpper());
    return parts.join(u'+');
}

