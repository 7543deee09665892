/*
 * Keeps each secret as one file whose name is computed from its key, so read, write and remove
 * find the same item through pathFor() without any index. One mutex covers the file work of all
 * three, so calls on one object run one after another.
 */
#include "FileSecretStore.h"

#include "AtomicFileWriter.h"
#include "OutsideFileReader.h"

#include <QCryptographicHash>
#include <QFile>

FileSecretStore::FileSecretStore(QString folder)
    : m_folder(std::move(folder))
{
}

QString FileSecretStore::pathFor(const QString &service, const QString &account) const
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(service.toUtf8());
    // The zero byte marks where the service ends. Without it "ab" with "c" and "a" with "bc" would
    // give the same digest and share one file.
    hash.addData(QByteArray(1, '\0'));
    hash.addData(account.toUtf8());
    return m_folder + QLatin1Char('/') + QString::fromLatin1(hash.result().toHex()) + QStringLiteral(".secret");
}

SecretStore::Status FileSecretStore::read(const QString &service, const QString &account, QByteArray *data)
{
    QMutexLocker lock(&m_mutex);
    const OutsideFileReader::Result read =
        OutsideFileReader::readNow(pathFor(service, account), 1024 * 1024, OutsideFileReader::Links::Refuse);
    // Absence is kept apart from failure: FallbackSecretStore passes a Failed on rather than
    // calling the item absent.
    if (read.missing())
        return Status::NotFound;
    if (!read.ok())
        return Status::Failed;
    if (data)
        *data = read.bytes;
    return Status::Ok;
}

SecretStore::Status FileSecretStore::write(const QString &service, const QString &account, const QByteArray &data)
{
    QMutexLocker lock(&m_mutex);
    if (!AtomicFileWriter::ensureFolder(m_folder, 0700, true))
        return Status::Failed;
    return AtomicFileWriter::write(pathFor(service, account), data, 0600, 0700) ? Status::Ok : Status::Failed;
}

SecretStore::Status FileSecretStore::remove(const QString &service, const QString &account)
{
    QMutexLocker lock(&m_mutex);
    QFile file(pathFor(service, account));
    if (!file.exists())
        return Status::NotFound;
    return file.remove() ? Status::Ok : Status::Failed;
}
