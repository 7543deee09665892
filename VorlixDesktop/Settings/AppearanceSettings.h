#pragma once

#include "TerminalOptionChoiceModel.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

class UserDefaults;

// The stored settings of the appearance page: the terminal behaviour options
// the terminal surfaces read, and the wallpaper's blur and transparencies the
// glass surfaces read. Each is one preferences key; while it is missing the
// page shows the default its readers use, and nothing is written until the
// user changes it. A write made by anyone through the same store shows here.
class AppearanceSettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool autoFitEnabled READ autoFitEnabled WRITE setAutoFitEnabled NOTIFY changed)
    Q_PROPERTY(bool copyOnSelect READ copyOnSelect WRITE setCopyOnSelect NOTIFY changed)
    Q_PROPERTY(bool desktopHistoryRewrapEnabled READ desktopHistoryRewrapEnabled WRITE setDesktopHistoryRewrapEnabled
                   NOTIFY changed)
    Q_PROPERTY(bool desktopHistoryDeHardWrapEnabled READ desktopHistoryDeHardWrapEnabled
                   WRITE setDesktopHistoryDeHardWrapEnabled NOTIFY changed)
    Q_PROPERTY(int terminalHistoryLimit READ terminalHistoryLimit WRITE setTerminalHistoryLimit NOTIFY changed)
    Q_PROPERTY(double terminalScrollSensitivity READ terminalScrollSensitivity WRITE setTerminalScrollSensitivity
                   NOTIFY changed)
    Q_PROPERTY(double heldKeyRepeatIntervalMs READ heldKeyRepeatIntervalMs WRITE setHeldKeyRepeatIntervalMs
                   NOTIFY changed)
    Q_PROPERTY(double wallpaperBlurRadius READ wallpaperBlurRadius WRITE setWallpaperBlurRadius NOTIFY changed)
    Q_PROPERTY(double wallpaperTransparency READ wallpaperTransparency WRITE setWallpaperTransparency NOTIFY changed)
    Q_PROPERTY(double terminalTransparency READ terminalTransparency WRITE setTerminalTransparency NOTIFY changed)
    Q_PROPERTY(TerminalOptionChoiceModel *historyLimitChoices READ historyLimitChoices CONSTANT)
    Q_PROPERTY(TerminalOptionChoiceModel *scrollSensitivityChoices READ scrollSensitivityChoices CONSTANT)
    Q_PROPERTY(TerminalOptionChoiceModel *repeatIntervalChoices READ repeatIntervalChoices CONSTANT)
    // Why the last change could not be stored; empty after a stored change.
    Q_PROPERTY(QString saveError READ saveError NOTIFY saveErrorChanged)

public:
    static constexpr char autoFitKey[] = "mossyLantern.macAutoFitEnabled";
    static constexpr char copyOnSelectKey[] = "mossyLantern.macCopyOnSelect";
    static constexpr char rewrapKey[] = "mossyLantern.desktopHistoryRewrapEnabled";
    static constexpr char deHardWrapKey[] = "mossyLantern.desktopHistoryDeHardWrapEnabled";
    static constexpr char historyLimitKey[] = "mossyLantern.terminalHistoryLimit";
    static constexpr char scrollSensitivityKey[] = "mossyLantern.terminalScrollSensitivity";
    static constexpr char repeatIntervalKey[] = "mossyLantern.heldKeyRepeatIntervalMs";
    static constexpr char blurRadiusKey[] = "mossyLantern.macWallpaperBlurRadius";
    static constexpr char wallpaperTransparencyKey[] = "mossyLantern.macWallpaperTransparency";
    static constexpr char terminalTransparencyKey[] = "mossyLantern.macTerminalBgTransparency";

    // `defaults` (the instance's preferences store) must outlive this object.
    explicit AppearanceSettings(UserDefaults &defaults, QObject *parent = nullptr);
    static AppearanceSettings *create(QQmlEngine *engine, QJSEngine *);

    bool autoFitEnabled() const;
    void setAutoFitEnabled(bool on);
    bool copyOnSelect() const;
    void setCopyOnSelect(bool on);
    bool desktopHistoryRewrapEnabled() const;
    void setDesktopHistoryRewrapEnabled(bool on);
    bool desktopHistoryDeHardWrapEnabled() const;
    void setDesktopHistoryDeHardWrapEnabled(bool on);
    int terminalHistoryLimit() const;
    void setTerminalHistoryLimit(int limit);
    double terminalScrollSensitivity() const;
    void setTerminalScrollSensitivity(double multiplier);
    double heldKeyRepeatIntervalMs() const;
    void setHeldKeyRepeatIntervalMs(double milliseconds);
    double wallpaperBlurRadius() const;
    void setWallpaperBlurRadius(double points);
    double wallpaperTransparency() const;
    void setWallpaperTransparency(double value);
    double terminalTransparency() const;
    void setTerminalTransparency(double value);

    TerminalOptionChoiceModel *historyLimitChoices() const { return m_historyLimits; }
    TerminalOptionChoiceModel *scrollSensitivityChoices() const { return m_sensitivities; }
    TerminalOptionChoiceModel *repeatIntervalChoices() const { return m_repeatIntervals; }
    QString saveError() const { return m_saveError; }

    // A transparency as the sliders show it: times 100, truncated toward zero,
    // then "%" (0.29 shows as 28%).
    Q_INVOKABLE static QString percentText(double value);
    // The blur radius as the whole points its text shows, truncated toward zero.
    Q_INVOKABLE static int blurPoints(double value);

    static bool isOwnKey(const QString &key);

Q_SIGNALS:
    void changed();
    void saveErrorChanged();

private:
    bool boolValue(const char *key, bool fallback) const;
    double numberValue(const char *key, double fallback) const;
    void store(const char *key, const QVariant &value);

    UserDefaults &m_defaults;
    TerminalOptionChoiceModel *m_historyLimits;
    TerminalOptionChoiceModel *m_sensitivities;
    TerminalOptionChoiceModel *m_repeatIntervals;
    QString m_saveError;
};
