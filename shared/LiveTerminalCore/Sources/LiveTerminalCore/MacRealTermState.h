#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>

// The attach state a terminal view reports: connecting, ready with the
// peer's geometry and confirmed mode, reconnecting with the attempt number,
// ended with the exit reason ("session ended" without one, "paused" when the
// view stopped being the active one), or failed with a message for the user
// and, when the relay refused the attach, its HTTP status (the view words the
// refusal as every page does, with its remedy).
class MacRealTermState {
    Q_GADGET
    Q_PROPERTY(Kind kind READ kind CONSTANT)
    Q_PROPERTY(int cols READ cols CONSTANT)
    Q_PROPERTY(int rows READ rows CONSTANT)
    Q_PROPERTY(QString mode READ mode CONSTANT)
    Q_PROPERTY(int attempt READ attempt CONSTANT)
    Q_PROPERTY(QString reason READ reason CONSTANT)
    Q_PROPERTY(QString message READ message CONSTANT)
    Q_PROPERTY(int status READ status CONSTANT)
public:
    enum class Kind { Connecting, Ready, Reconnecting, Ended, Failed };
    Q_ENUM(Kind)

    MacRealTermState() = default;  // connecting
    static MacRealTermState connecting() { return {}; }
    static MacRealTermState ready(int cols, int rows, const QString &mode);
    static MacRealTermState reconnecting(int attempt);
    static MacRealTermState ended(const QString &reason);
    // `status`: the relay's HTTP status when it refused the attach, else 0.
    static MacRealTermState failed(const QString &message, int status = 0);

    Kind kind() const { return m_kind; }
    int cols() const { return m_cols; }
    int rows() const { return m_rows; }
    const QString &mode() const { return m_mode; }
    int attempt() const { return m_attempt; }
    const QString &reason() const { return m_text; }   // Ended
    const QString &message() const { return m_text; }  // Failed
    int status() const { return m_status; }             // Failed

    bool operator==(const MacRealTermState &) const = default;
    QString debugText() const;

private:
    Kind m_kind = Kind::Connecting;
    int m_cols = 0;
    int m_rows = 0;
    QString m_mode;
    int m_attempt = 0;
    int m_status = 0;
    QString m_text;
};

Q_DECLARE_METATYPE(MacRealTermState)
