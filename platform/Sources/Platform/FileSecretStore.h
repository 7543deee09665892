#pragma once

#include "SecretStore.h"

#include <QMutex>

// Secrets as files of their own (0600) in one private folder (0700), for when
// no Secret Service answers. File names are a digest of service and account,
// so nothing from outside shapes a path.
class FileSecretStore final : public SecretStore {
public:
    explicit FileSecretStore(QString folder);

    Status read(const QString &service, const QString &account, QByteArray *data) override;
    Status write(const QString &service, const QString &account, const QByteArray &data) override;
    Status remove(const QString &service, const QString &account) override;

    QString folder() const { return m_folder; }
    QString pathFor(const QString &service, const QString &account) const;

private:
    QString m_folder;
    QMutex m_mutex;
};
