#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// One entry of the main window's navigation: a page the rail and the app
// commands offer. Two surfaces are the same surface when their ids match.
struct VorlixSurface {
    enum class Section { surfaces, setup };
    enum Modifier { control = 1, option = 2, shift = 4, command = 8 };

    QString id;
    QString title;        // English name; also the localisation key
    QString systemImage;
    Section section = Section::surfaces;
    std::optional<QChar> key;
    int modifiers = 0;

    bool operator==(const VorlixSurface &other) const { return id == other.id; }

    // The shortcut in menu notation ("⌘1", "⇧⌘K"), none without a key.
    std::optional<QString> shortcutHint() const;
    // The shortcut this build binds: the command key becomes Ctrl+Shift, so
    // no bare Ctrl combination a terminal needs is taken. Empty without a key.
    QKeySequence linuxShortcut() const;
    // The shortcut as the rail's tooltip and the menus show it on Linux.
    QString linuxShortcutText() const;
    QVariantMap toVariantMap() const;

    static const QList<VorlixSurface> &all();
    static QList<VorlixSurface> surfaces();
    static QList<VorlixSurface> setup();
    static std::optional<VorlixSurface> find(const QString &id);
};
