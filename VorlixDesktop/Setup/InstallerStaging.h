#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Where the verified installer script waits between its check and its run: a
// file of the user's own (0700) in a folder of the user's own (0700) under
// the runtime or cache folder, never the shared temporary folder. Reading it
// back checks that both still are what was made (a real folder and a regular
// file, owned by this user, nobody else let in), so a file someone else put
// or swapped there is never taken for the verified one.
class InstallerStaging {
public:
    static constexpr qint64 maxScriptBytes = 4 * 1024 * 1024;

    InstallerStaging(QString folder, QString fileName);
    // "kestrine-install-verified-<first 10 of the commit>.sh" in the user's
    // private folder for the installer.
    static InstallerStaging standard(const QString &commit);

    QString folder() const { return m_folder; }
    QString path() const;
    bool exists() const;

    // Writes the bytes atomically as the staged script (0700).
    std::optional<QString> stage(const QByteArray &bytes) const;
    // The staged bytes, or none with `why`, unless folder and file are this
    // user's own and private.
    std::optional<QByteArray> readOwned(QString *why = nullptr) const;

private:
    QString m_folder;
    QString m_fileName;
};
