#pragma once

#include "SurfaceListModel.h"
#include "SurfaceRegistry.h"

#include <QObject>
#include <QQmlEngine>
#include <QSet>
#include <QStringList>
#include <QVariantList>

#include <optional>

// The one navigation model of the main window: which surface is shown, and
// where a pushed page (sign-in, phone pairing) returns to. Nothing persists:
// every launch starts on Live Terminal. GUI thread only.
class MainWindowRouter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString selectedSurface READ selectedSurface WRITE setSelectedSurface NOTIFY selectedSurfaceChanged)
    Q_PROPERTY(QStringList returnPath READ returnPath WRITE setReturnPath NOTIFY returnPathChanged)
    Q_PROPERTY(QString settingsTab READ settingsTab WRITE setSettingsTab NOTIFY settingsTabChanged)
    // Where goBack() would go ("" when the shown surface is not a pushed page).
    Q_PROPERTY(QString backDestination READ backDestinationText NOTIFY backDestinationChanged)
    Q_PROPERTY(bool showsPushedPage READ showsPushedPage NOTIFY selectedSurfaceChanged)
    // The rail's rows, then the setup row after the divider, and every
    // surface with a command.
    Q_PROPERTY(SurfaceListModel *surfaces READ surfaces CONSTANT)
    Q_PROPERTY(SurfaceListModel *setupSurfaces READ setupSurfaces CONSTANT)
    Q_PROPERTY(SurfaceListModel *allSurfaces READ allSurfaces CONSTANT)
    // The ids whose page the page host loads (every one but the Live Terminal's).
    Q_PROPERTY(QStringList pageIds READ pageIds CONSTANT)
public:
    static MainWindowRouter *create(QQmlEngine *, QJSEngine *);
    // No default constructor: QML takes the app's instance from create().
    explicit MainWindowRouter(QObject *parent);

    static const QSet<QString> &extraSurfaceIDs();
    static bool isRoutable(const QString &id);
    Q_INVOKABLE static bool routable(const QString &id) { return isRoutable(id); }

    QString selectedSurface() const { return m_selected; }
    // A direct write: no alias, no fallback, the return path untouched.
    void setSelectedSurface(const QString &id);
    QStringList returnPath() const { return m_returnPath; }
    void setReturnPath(const QStringList &path);
    QString settingsTab() const { return m_settingsTab; }
    void setSettingsTab(const QString &tab);

    std::optional<QString> backDestination() const;
    QString backDestinationText() const { return backDestination().value_or(QString()); }
    bool showsPushedPage() const { return extraSurfaceIDs().contains(m_selected); }

    Q_INVOKABLE void present(const QString &id);
    // The same by name (views: MainWindowRouter.show(Surface.Inbox)).
    Q_INVOKABLE void show(SurfaceRegistry::Page page);
    Q_INVOKABLE void goBack();
    // The localised title of a surface id, or the id itself when no row names it.
    Q_INVOKABLE QString titleFor(const QString &id) const;
    // The back header's label: where goBack() leads, in the user's language.
    Q_INVOKABLE QString originTitle() const;

    SurfaceListModel *surfaces() const { return m_surfaces; }
    SurfaceListModel *setupSurfaces() const { return m_setupSurfaces; }
    SurfaceListModel *allSurfaces() const { return m_allSurfaces; }
    // A page's title key and symbol: its surface's, or the pushed pages' own.
    Q_INVOKABLE QString pageTitleKey(const QString &id) const;
    // A page's title in the user's language ("" when the page has none).
    Q_INVOKABLE QString pageTitle(const QString &id) const;
    Q_INVOKABLE bool isSurface(const QString &id) const { return VorlixSurface::find(id).has_value(); }
    Q_INVOKABLE QString pageSymbol(const QString &id) const;
    // The id an id or alias stands for (the id itself when none does).
    Q_INVOKABLE QString pageId(const QString &id) const;
    // The page's address; "" and a warning for an id nothing declares.
    Q_INVOKABLE QString pageSource(const QString &id) const;
    static QStringList pageIds();

Q_SIGNALS:
    void selectedSurfaceChanged();
    // A surface was asked for, the one shown included.
    void surfaceRequested(const QString &id);
    void returnPathChanged();
    void settingsTabChanged();
    void backDestinationChanged();

private:
    QString m_selected = QStringLiteral("terminal-viewer");
    QStringList m_returnPath;
    QString m_settingsTab = QStringLiteral("general");
    SurfaceListModel *m_surfaces = nullptr;
    SurfaceListModel *m_setupSurfaces = nullptr;
    SurfaceListModel *m_allSurfaces = nullptr;
};
