#pragma once

#include <QKeySequence>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// One entry of the main window's navigation: a page the rail and the app
// commands offer (declared in SurfaceRegistry, with the pages pushed over
// them). Two surfaces are the same surface when their ids match.
struct VorlixSurface {
    Q_GADGET
    QML_VALUE_TYPE(vorlixSurface)
    Q_PROPERTY(QString id MEMBER id)
    // English name; also the localisation key.
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString systemImage MEMBER systemImage)
    Q_PROPERTY(bool isSetup READ isSetup)
    // The shortcut this build binds, as text ("" without one).
    Q_PROPERTY(QString shortcut READ linuxShortcutText)
    Q_PROPERTY(QString shortcutHint READ shortcutHintText)

public:
    // `pushed`: a page shown over a surface with a way back, not on the rail.
    enum class Section { surfaces, setup, pushed };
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
    QString shortcutHintText() const { return shortcutHint().value_or(QString()); }
    bool isSetup() const { return section == Section::setup; }

    // The rail's surfaces, then the setup ones (never a pushed page).
    static const QList<VorlixSurface> &all();
    static QList<VorlixSurface> surfaces();
    static QList<VorlixSurface> setup();
    static std::optional<VorlixSurface> find(const QString &id);
};

Q_DECLARE_METATYPE(VorlixSurface)
