#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QJSEngine;
class QQmlEngine;

// The app's update installer as its readers see it, idle until an
// installation starts.
class UpdateInstaller : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(Kind kind READ kind NOTIFY stateChanged)
    // Installing: the step under way, possibly empty.
    Q_PROPERTY(QString progress READ progress NOTIFY stateChanged)
    // Failed: the installer's output.
    Q_PROPERTY(QString output READ output NOTIFY stateChanged)
    // From 0 to 1 while known.
    Q_PROPERTY(bool hasProgressFraction READ hasProgressFraction NOTIFY progressFractionChanged)
    Q_PROPERTY(double progressFraction READ progressFractionValue NOTIFY progressFractionChanged)
    Q_PROPERTY(bool isPermsError READ isPermsError NOTIFY stateChanged)

public:
    enum class Kind { Idle, Installing, Failed, UpToDate, PendingRestart };
    Q_ENUM(Kind)

    struct State {
        Kind kind = Kind::Idle;
        QString progress;
        QString output;

        static State idle() { return {}; }
        static State installing(const QString &progress) { return {Kind::Installing, progress, {}}; }
        static State failed(const QString &output) { return {Kind::Failed, {}, output}; }
        static State upToDate() { return {Kind::UpToDate, {}, {}}; }
        static State pendingRestart() { return {Kind::PendingRestart, {}, {}}; }
        bool operator==(const State &) const = default;
    };

    // No default constructor: QML takes the app's instance from create().
    explicit UpdateInstaller(QObject *parent);
    static UpdateInstaller *create(QQmlEngine *engine, QJSEngine *);

    const State &state() const { return m_state; }
    Kind kind() const { return m_state.kind; }
    QString progress() const { return m_state.progress; }
    QString output() const { return m_state.output; }
    std::optional<double> progressFraction() const { return m_progressFraction; }
    bool hasProgressFraction() const { return m_progressFraction.has_value(); }
    double progressFractionValue() const { return m_progressFraction.value_or(0.0); }
    // A failed installation whose output names a write-permission problem.
    bool isPermsError() const;

    void setState(const State &state);
    void setProgressFraction(std::optional<double> fraction);

    // Downloads and installs the available update (asking first unless
    // `skipConfirm`); acts only while idle.
    Q_INVOKABLE void install(bool skipConfirm);
    // Back to idle: output and progress cleared.
    Q_INVOKABLE void reset();
    // Relaunches the installed app once this process has ended.
    Q_INVOKABLE void restartToFinishUpdate();

signals:
    void stateChanged();
    void progressFractionChanged();

private:
    State m_state;
    std::optional<double> m_progressFraction;
};
