/*
 * Runs the replacement and the hand-over check against real files in a temporary folder, signed
 * with an Ed25519 key generated for this run. The key and its verifier are made once and shared,
 * while the folder is emptied before each test and each data row. The tests lay out files through
 * one helper that can also write a signature, call the code, then compare file contents,
 * signatures and the state of the trash.
 */
#include "support/TestMain.h"

#include <DaemonProvisionCore/ReleaseBuildRecord.h>
#include <LaunchLocationCore/ApplicationBundleReplacement.h>
#include <LaunchLocationCore/LaunchLocationStartup.h>

#include <QDir>
#include <QFile>
#include <QUrl>
#include <QTest>

#include <openssl/evp.h>

#include <memory>

// Replacing the installed AppImage in a temporary home: only signed release
// files take part, the old copy is kept in the trash, a failed copy puts it
// back.
class ApplicationBundleReplacementTest : public QObject {
    Q_OBJECT

    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> m_key{nullptr, EVP_PKEY_free};
    // Built in initTestCase from the public half of m_key, so it accepts just what put() signs
    // during this run.
    DaemonProvision::SignatureVerifier m_verify;
    QString m_dir;

    QString at(const QString &name) const { return m_dir + QLatin1Char('/') + name; }
    QString destination() const { return at(QStringLiteral("Applications/VorlixDesktop.AppImage")); }
    QString trash() const { return at(QStringLiteral("Trash")); }

    // An unreadable file gives a marker text that no test writes, so a comparison fails with a
    // visible reason instead of matching an empty file.
    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Creates the parent folders, writes the bytes and, if asked, a detached signature at the path
    // DaemonProvision names. With `sign` false a signature already lying there stays untouched;
    // the tampering cases depend on that stale signature.
    void put(const QString &path, const QByteArray &bytes, bool sign)
    {
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        if (!sign)
            return;
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        // An Ed25519 signature is 64 bytes long. `length` goes in as the size of the buffer and
        // comes back as the number of bytes written.
        QByteArray signature(64, '\0');
        size_t length = size_t(signature.size());
        // The digest argument must be null: Ed25519 does its own hashing, and OpenSSL offers it
        // only through the one-shot EVP_DigestSign call that follows.
        QVERIFY(EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, m_key.get()) == 1);
        QVERIFY(EVP_DigestSign(context.get(), reinterpret_cast<unsigned char *>(signature.data()), &length,
                               reinterpret_cast<const unsigned char *>(bytes.constData()), size_t(bytes.size()))
                == 1);
        QFile sig(DaemonProvision::signaturePath(path));
        QVERIFY(sig.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The raw signature bytes are written without any encoding. Leaving the function closes
        // the file, so the signature is on disk before the caller runs the code under test.
        sig.write(signature);
    }

private Q_SLOTS:
    void initTestCase()
    {
        std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                            EVP_PKEY_CTX_free);
        EVP_PKEY *key = nullptr;
        QVERIFY(EVP_PKEY_keygen_init(context.get()) == 1 && EVP_PKEY_keygen(context.get(), &key) == 1);
        // Key generation hands over ownership of the key, so it goes into the smart pointer before
        // a later check can leave the function.
        m_key.reset(key);
        QByteArray raw(32, '\0');
        // The raw public key is 32 bytes; as with the signature, `length` carries the buffer size
        // in and the written size out.
        size_t length = 32;
        QVERIFY(EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char *>(raw.data()), &length) == 1);
        m_verify = DaemonProvision::ed25519Verifier(raw);
    }

    void init()
    {
        m_dir = TempHome::current()->path(QStringLiteral("replacement"));
        // A signature left over from an earlier row would make an "unsigned" file pass, so the
        // folder starts empty every time. Removing a folder that does not exist yet also succeeds.
        QDir(m_dir).removeRecursively();
        QVERIFY(QDir().mkpath(m_dir));
    }

    void nothingInstalledLeavesTheTrashAlone()
    {
        put(at(QStringLiteral("Downloads/new.AppImage")), "new", true);
        QString error;
        const auto result = ApplicationBundleReplacement::install(at(QStringLiteral("Downloads/new.AppImage")),
                                                                  destination(), trash(), m_verify, &error);
        QVERIFY2(result, qPrintable(error));
        QVERIFY(!result->trashedApplicationPath);
        QCOMPARE(read(destination()), QByteArray("new"));
        // The signature has to travel with the application: a later replacement checks the
        // installed copy too, and would refuse one without it.
        QVERIFY(m_verify(read(destination()), read(DaemonProvision::signaturePath(destination()))));
        // With no old copy to keep, not even the trash folder may be created.
        QVERIFY(!QFileInfo::exists(trash()));
    }

    // A file that merely has the right name is no release build.
    void untrustedFilesChangeNothing_data()
    {
        QTest::addColumn<bool>("signNew");
        QTest::addColumn<bool>("signInstalled");
        QTest::addColumn<bool>("tamper");  // the new file changed after signing
        // The file the error message must name, relative to the test folder. In each row exactly
        // one of the two files fails its check.
        QTest::addColumn<QString>("named");
        QTest::newRow("unsigned new") << false << true << false << "Downloads/new.AppImage";
        QTest::newRow("tampered new") << true << true << true << "Downloads/new.AppImage";
        QTest::newRow("unsigned installed") << true << false << false << "Applications/VorlixDesktop.AppImage";
    }

    void untrustedFilesChangeNothing()
    {
        QFETCH(bool, signNew);
        QFETCH(bool, signInstalled);
        QFETCH(bool, tamper);
        QFETCH(QString, named);
        const QString source = at(QStringLiteral("Downloads/new.AppImage"));
        put(source, "new", signNew);
        // The second write keeps the signature made for "new", so this row fails because the
        // contents do not match, not because a signature is missing.
        if (tamper)
            put(source, "NEW", false);
        put(destination(), "old", signInstalled);
        QString error;
        QVERIFY(!ApplicationBundleReplacement::install(source, destination(), trash(), m_verify, &error));
        QCOMPARE(error, QStringLiteral("Refusing application replacement: %1 has no trusted release signature.")
                            .arg(at(named)));
        // A refusal has to come before any file is moved: the old bytes are still in place and no
        // trash folder has appeared.
        QCOMPARE(read(destination()), QByteArray("old"));
        QVERIFY(!QFileInfo::exists(trash()));
    }

    void oldCopyGoesToTheTrashUnderAFreeName()
    {
        // The plain name is taken in files/ and the name with 2 only in info/. A name is free only
        // if neither folder uses it, so the old copy must become "VorlixDesktop 3.AppImage".
        put(trash() + QStringLiteral("/files/VorlixDesktop.AppImage"), "older", false);
        put(trash() + QStringLiteral("/info/VorlixDesktop 2.AppImage.trashinfo"), "[Trash Info]\n", false);
        put(destination(), "old", true);
        put(at(QStringLiteral("Downloads/new.AppImage")), "new", true);
        QString error;
        const auto result = ApplicationBundleReplacement::install(at(QStringLiteral("Downloads/new.AppImage")),
                                                                  destination(), trash(), m_verify, &error);
        QVERIFY2(result, qPrintable(error));
        const QString trashed = trash() + QStringLiteral("/files/VorlixDesktop 3.AppImage");
        QCOMPARE(result->trashedApplicationPath, std::optional<QString>(trashed));
        QCOMPARE(read(trashed), QByteArray("old"));
        // The trash record keeps the original location percent-encoded, with the slashes left as
        // they are, so that the file can be restored to it.
        QVERIFY(read(trash() + QStringLiteral("/info/VorlixDesktop 3.AppImage.trashinfo"))
                    .contains("Path=" + QUrl::toPercentEncoding(destination(), "/")));
        QCOMPARE(read(destination()), QByteArray("new"));
        QVERIFY(m_verify(read(destination()), read(DaemonProvision::signaturePath(destination()))));
    }

    // The last argument replaces the copy step. This one leaves two of the three bytes behind and
    // returns an error text, which install must pass on unchanged.
    void failedCopyPutsTheOldCopyBack()
    {
        put(destination(), "old", true);
        put(at(QStringLiteral("Downloads/new.AppImage")), "new", true);
        QString error;
        const auto result = ApplicationBundleReplacement::install(
            at(QStringLiteral("Downloads/new.AppImage")), destination(), trash(), m_verify, &error,
            [](const QString &, const QString &to) {
                QFile partial(to);
                if (partial.open(QIODevice::WriteOnly))
                    partial.write("ne");
                return QStringLiteral("The disk is full.");
            });
        QVERIFY(!result);
        QCOMPARE(error, QStringLiteral("The disk is full."));
        // The half-written "ne" must not survive: the old bytes return to their place, and the
        // next check shows that their signature returned with them.
        QCOMPARE(read(destination()), QByteArray("old"));
        QVERIFY(m_verify(read(destination()), read(DaemonProvision::signaturePath(destination()))));
        // Both halves of the trash entry have to go, since a leftover info record would describe a
        // file that is no longer in the trash.
        QVERIFY(QDir(trash() + QStringLiteral("/files")).isEmpty());
        QVERIFY(QDir(trash() + QStringLiteral("/info")).isEmpty());
    }

    // The early start-up check, over real files: a release build running from
    // elsewhere hands over to the installed copy only when the record at that
    // copy's end names a newer build and its signature covers the record.
    void handsOverOnlyToANewerSignedInstalledCopy_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QByteArray>("record");  // appended to the installed copy
        QTest::addColumn<int>("signing");        // 0 unsigned, 1 signed, 2 record added after signing
        QTest::addColumn<bool>("fromInstalled"); // this copy is the installed one
        QTest::addColumn<bool>("handsOver");
        // The test passes 100 as the running build, so 101 is newer, 100 is equal and 99 is older;
        // only a strictly newer record may cause a hand-over.
        const QByteArray newer = ReleaseBuildRecord::line(101);
        QTest::newRow("newer, signed") << "release" << newer << 1 << false << true;
        QTest::newRow("same build") << "release" << ReleaseBuildRecord::line(100) << 1 << false << false;
        QTest::newRow("older build") << "release" << ReleaseBuildRecord::line(99) << 1 << false << false;
        QTest::newRow("no record") << "release" << QByteArray() << 1 << false << false;
        // The signature here covers the extra byte as well, so it is the position of the record
        // alone that prevents the hand-over.
        QTest::newRow("record not at the end") << "release" << newer + "x" << 1 << false << false;
        QTest::newRow("unsigned") << "release" << newer << 0 << false << false;
        QTest::newRow("record added after signing") << "release" << newer << 2 << false << false;
        QTest::newRow("a development build") << "dev" << newer << 1 << false << false;
        // The record is newer and signed, so only the equality of the two paths stops the copy
        // from handing over to itself.
        QTest::newRow("already the installed copy") << "release" << newer << 1 << true << false;
    }

    void handsOverOnlyToANewerSignedInstalledCopy()
    {
        QFETCH(QString, channel);
        QFETCH(QByteArray, record);
        QFETCH(int, signing);
        QFETCH(bool, fromInstalled);
        QFETCH(bool, handsOver);
        // The literal is split because a hex escape takes in every hex digit that follows, and the
        // E of ELF would otherwise become part of it.
        const QByteArray body("\x7f" "ELF runtime and image");
        // Signs the body alone, then swaps in a file that also carries the record. The signature
        // at the destination stays valid for the body but not for body plus record, which is how a
        // record appended later would look.
        if (signing == 2) {
            put(destination(), body, true);
            put(destination() + QStringLiteral(".unsigned"), body + record, false);
            // QFile::rename does not overwrite an existing file, so the signed one is removed
            // first.
            QVERIFY(QFile::remove(destination()));
            QVERIFY(QFile::rename(destination() + QStringLiteral(".unsigned"), destination()));
        } else {
            put(destination(), body + record, signing == 1);
        }
        // No file is written at the Desktop path; the check uses the running path only as a
        // string.
        const QString running = fromInstalled ? destination() : at(QStringLiteral("Desktop/VorlixDesktop.AppImage"));
        const std::optional<QString> target =
            LaunchLocationStartup::canonicalHandoff(running, destination(), channel, 100, m_verify);
        QCOMPARE(target.has_value(), handsOver);
        if (handsOver)
            QCOMPARE(*target, destination());
    }
};

VORLIX_TEST_MAIN_CORE(ApplicationBundleReplacementTest)
#include "ApplicationBundleReplacementTest.moc"
