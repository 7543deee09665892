// The relay pane source against the relay peer on loopback: pane ids, request
// bytes (queries, JSON keys, multipart bodies), status handling, bearer rules.

#include "support/AsyncWait.h"
#include "support/FedPipe.h"
#include "support/TestMain.h"

#include <TerminalViewerCore/DroppedFileRouting.h>
#include <TerminalViewerCore/RelayPaneSource.h>

#include <RelayClientCore/RelayDecodingError.h>
#include <RelayClientCore/RelayResponse.h>
#include <relay/RelayPanePeer.h>
#include <relay/RelayPeer.h>

#include <nlohmann/json.hpp>

#include <QFile>
#include <QTest>

namespace {

// Turns an exception into one line of text, so a test can check its kind, status and message in a
// single comparison. Catch clauses are tried in order, so the two specific types must stay ahead
// of std::exception.
QString describe(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const RelayPaneRemoteError &e) {
        switch (e.kind()) {
        case RelayPaneRemoteError::Kind::DaemonUnavailable: return QStringLiteral("daemonUnavailable(%1)").arg(e.message());
        case RelayPaneRemoteError::Kind::Http: return QStringLiteral("http(%1, %2)").arg(e.status()).arg(e.message());
        case RelayPaneRemoteError::Kind::NotAuthenticated: return QStringLiteral("notAuthenticated");
        case RelayPaneRemoteError::Kind::BadResponse: return QStringLiteral("badResponse");
        }
    } catch (const RelayDecodingError &e) {
        return QStringLiteral("decoding: ") + e.description();
    } catch (const std::exception &e) {
        return QStringLiteral("other: ") + QString::fromUtf8(e.what());
    }
    return {};
}

// Runs a task to its end and reports how it failed, or ok when it did not throw. The task's result
// is discarded, so this suits only calls that are expected to fail.
template <typename T>
QString failureOf(QCoro::Task<T> task)
{
    try {
        AsyncWait::wait(std::move(task));
    } catch (...) {
        return describe(std::current_exception());
    }
    return QStringLiteral("ok");
}

// The JSON library keeps object keys sorted, so two dumps are equal whenever the contents are,
// whatever order the keys were written in.
QString dumped(const nlohmann::json &value)
{
    return QString::fromStdString(value.dump());
}

QString dumped(const QByteArray &body)
{
    // Parsing with exceptions turned off yields a discarded value for a malformed body. The
    // comparison then fails with a readable difference instead of an exception leaving the test.
    return dumped(nlohmann::json::parse(body.constBegin(), body.constEnd(), nullptr, false));
}

nlohmann::json paneJson(const char *id)
{
    return {{"paneId", id}, {"label", "a"}, {"registeredAt", 1}, {"sessionName", "s"}, {"windowIndex", 0},
            {"windowId", "@1"}, {"windowName", "w"}, {"paneIndex", 0}, {"paneTitle", "t"}, {"cwdBasename", "c"},
            {"zav", "claude"}, {"topicPreview", ""}, {"paneWidth", 80}};
}

} // namespace

class RelayPaneSourceTest : public QObject {
    Q_OBJECT

private:
    // The pane peer is built on top of this one, so it is declared after it and is destroyed
    // first.
    std::unique_ptr<RelayPeer> m_peer;
    std::unique_ptr<RelayPanePeer> m_panes;

    // The defaults match what init sets up: token tok and daemon 42. The token is optional because
    // absent and empty lead to different requests, as bearerRules shows. The callback holds its
    // own copy, so it does not depend on this call's argument.
    RelayPaneSource source(std::optional<QString> token = QStringLiteral("tok"), int64_t daemonId = 42)
    {
        return RelayPaneSource(m_peer->baseUrl(), ActiveRemoteTarget{daemonId, QStringLiteral("Studio")},
                               [token] { return token; });
    }

private slots:
    // Qt Test calls this before each test function and each data row, so every case starts with a
    // new peer and an empty request log.
    void init()
    {
        m_peer = std::make_unique<RelayPeer>();
        QVERIFY(m_peer->start());
        m_panes = std::make_unique<RelayPanePeer>(*m_peer);
        m_panes->setBearerToken(QByteArray("tok"));
        // The panes are deliberately out of numeric order, so the roster test can tell that the
        // source leaves the order as received.
        m_panes->setRoster(42, nlohmann::json::array({paneJson("%3"), paneJson("%1")}));
        m_panes->setContent(42, QStringLiteral("%3"), QStringLiteral("hello\n"));
    }

    void cleanup()
    {
        // The pane peer refers to the relay peer, so it has to go first.
        m_panes.reset();
        m_peer.reset();
    }

    void paneIds_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("raw");
        // A prefix is removed only if it is the letter d, at least one digit and a slash. Anything
        // else is taken to be a plain pane id and returned unchanged.
        QTest::newRow("namespaced") << "d42/%3" << "%3";
        QTest::newRow("plain") << "%3" << "%3";
        QTest::newRow("no digits") << "d/x" << "d/x";
        QTest::newRow("letter in prefix") << "dx1/%3" << "dx1/%3";
        QTest::newRow("no slash") << "d42" << "d42";
        // A prefix with nothing after it still counts as a prefix and leaves an empty id.
        QTest::newRow("empty rest") << "d42/" << "";
        // Only the first slash ends the prefix; later ones belong to the pane id.
        QTest::newRow("rest with a slash") << "d42/a/b" << "a/b";
        QTest::newRow("other numerals") << "d\u0664\u0662/%3" << "%3";
    }

    void paneIds()
    {
        QFETCH(QString, id);
        QFETCH(QString, raw);
        QCOMPARE(RelayPaneSource::rawPaneId(id), raw);
        QCOMPARE(source().namespacedPaneId(QStringLiteral("%3")), QStringLiteral("d42/%3"));
    }

    void snapshotSendsSortedEncodedQuery()
    {
        auto s = source();
        QCOMPARE(AsyncWait::wait(s.captureContent(QStringLiteral("d42/%3"))), QStringLiteral("hello\n"));
        const RelayPeerRequest request = m_peer->requests().last();
        QCOMPARE(request.encodedPath, QByteArray("/api/pane/snapshot"));
        // The d42/ prefix is gone and the percent sign of %3 is itself encoded as %25, giving
        // %253. The keys are in alphabetical order.
        QCOMPARE(request.encodedQuery, QByteArray("daemonId=42&paneId=%253"));
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer tok"));
        // Arabic-Indic digits name the same daemon; anything else is refused before sending.
        QCOMPARE(AsyncWait::wait(s.captureContent(QStringLiteral("d\u0664\u0662/%3"))), QStringLiteral("hello\n"));
        // The request count is noted first and compared at the end, which shows that the refusals
        // happened before anything reached the network.
        const int sent = int(m_peer->requests().size());
        QCOMPARE(failureOf(s.captureContent(QStringLiteral("d7/%3"))), QStringLiteral("badResponse"));
        QCOMPARE(failureOf(s.sendText(QStringLiteral("d7/%3"), QStringLiteral("rm -rf"))), QStringLiteral("badResponse"));
        // Daemon 420 starts with the digits of 42, so this fails if the ids are ever compared by
        // prefix instead of as whole numbers.
        QCOMPARE(failureOf(s.sendKey(QStringLiteral("d420/%3"), QStringLiteral("Enter"))), QStringLiteral("badResponse"));
        QCOMPARE(int(m_peer->requests().size()), sent);
    }

    void statuses_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        // Both 502 and 503 mean that the daemon cannot be reached. The error text of the body is
        // used when there is one, otherwise a fixed message.
        QTest::newRow("503 with error") << 503 << QByteArray(R"({"error":"offline"})") << "daemonUnavailable(offline)";
        QTest::newRow("503 empty") << 503 << QByteArray() << "daemonUnavailable(daemon unavailable)";
        QTest::newRow("502 error not text") << 502 << QByteArray(R"({"error":5})") << "daemonUnavailable(daemon unavailable)";
        QTest::newRow("404 error a number") << 404 << QByteArray(R"({"error":404})") << "http(404, HTTP 404)";
        // The error here is text, yet it is not used: one value that is not text, the code 1, is
        // enough to make the whole body unusable as a message. The fallback is HTTP and the
        // status.
        QTest::newRow("404 other value a number") << 404 << QByteArray(R"({"error":"gone","code":1})") << "http(404, HTTP 404)";
        QTest::newRow("404 with error") << 404 << QByteArray(R"({"error":"gone"})") << "http(404, gone)";
        QTest::newRow("413 html") << 413 << QByteArray("<html>too big</html>") << "http(413, HTTP 413)";
        // The body's message is dropped for 401, because this kind of error carries no text.
        QTest::newRow("401 any body") << 401 << QByteArray(R"({"error":"expired"})") << "notAuthenticated";
        // A success status is not enough: valid JSON without the content field is still a bad
        // response.
        QTest::newRow("200 without content") << 200 << QByteArray(R"({"text":"x"})") << "badResponse";
        QTest::newRow("200 not json") << 200 << QByteArray("hello") << "badResponse";
    }

    void statuses()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        // A fixed reply on this route lets each row choose the status and body that the source
        // gets to see.
        m_peer->on("GET", "/api/pane/snapshot", RelayPeerReply::bytes(status, body, "application/json"));
        auto s = source();
        QCOMPARE(failureOf(s.captureContent(QStringLiteral("%3"))), expected);
    }

    void statusCheckPassesAny2xx()
    {
        RelayResponse response;
        response.isHttp = true;
        response.status = 204;
        // Called without a wrapper, so an exception here fails the test.
        RelayPaneSource::assertOK(response);
        // The status stays 204, so the flag alone must cause the refusal.
        response.isHttp = false;
        // The check throws directly and returns no task, so a small coroutine wraps it for
        // failureOf. The lambda is a temporary that lives until the end of the full expression,
        // which is long enough because failureOf finishes the task before it returns.
        QCOMPARE(failureOf([&]() -> QCoro::Task<void> { RelayPaneSource::assertOK(response); co_return; }()),
                 QStringLiteral("badResponse"));
    }

    void roster()
    {
        auto s = source();
        RemoteRoster roster = AsyncWait::wait(s.listPanes());
        QCOMPARE(roster.panes.size(), size_t(2));
        QCOMPARE(roster.panes.at(0).paneId, QStringLiteral("%3"));
        QCOMPARE(roster.resolvedDaemonId, std::optional<int64_t>(42));
        QCOMPARE(m_peer->requests().last().encodedQuery, QByteArray("daemonId=42"));

        // The resolved daemon id comes from a response header and is optional. A sign is accepted,
        // while an empty, partly numeric or overflowing value gives no id, and the listing itself
        // still succeeds.
        const QList<std::pair<QByteArray, std::optional<int64_t>>> headers{
            {"+7", 7}, {"-3", -3}, {"", std::nullopt}, {"7a", std::nullopt}, {"99999999999999999999", std::nullopt}};
        for (const auto &[header, expected] : headers) {
            m_panes->setResolvedHeader(42, header);
            QCOMPARE(AsyncWait::wait(s.listPanes()).resolvedDaemonId, expected);
        }

        // An entry with nothing but its id fails the whole listing, and as a decoding error, not
        // as a bad response.
        m_panes->setRoster(42, nlohmann::json::array({{{"paneId", "%1"}}}));
        QVERIFY(failureOf(s.listPanes()).startsWith(QStringLiteral("decoding: ")));
    }

    void textAndKeys()
    {
        auto s = source();
        AsyncWait::wait(s.sendText(QStringLiteral("%3"), QStringLiteral("ls -la")));
        const QUuid id = QUuid::createUuid();
        // This call uses the prefixed pane id and passes a request id, unlike the first one. The
        // body must still carry the plain %3.
        AsyncWait::wait(s.sendText(QStringLiteral("d42/%3"), QStringLiteral("again"), id));
        AsyncWait::wait(s.sendKey(QStringLiteral("%3"), QStringLiteral("C-u")));
        QCOMPARE(m_panes->texts().size(), 2);
        QCOMPARE(dumped(m_panes->texts().at(0).body), dumped({{"paneId", "%3"}, {"text", "ls -la"}, {"daemonId", 42}}));
        // The request id is sent in upper case without braces. The first body has no such key at
        // all, since no id was given for it.
        QCOMPARE(dumped(m_panes->texts().at(1).body),
                 dumped({{"paneId", "%3"}, {"text", "again"}, {"daemonId", 42},
                         {"clientRequestId", id.toString(QUuid::WithoutBraces).toUpper().toStdString()}}));
        // A single key is still sent as a list with one element.
        QCOMPARE(dumped(m_panes->keys().at(0).body), dumped({{"paneId", "%3"}, {"keys", {"C-u"}}, {"daemonId", 42}}));
        QCOMPARE(m_peer->requests("POST", "/api/send").at(0).header("Content-Type"), QByteArray("application/json"));
        // The peer adds a line for each text it receives. The key press leaves the content as it
        // was.
        QCOMPARE(m_panes->content(42, QStringLiteral("%3")), QStringLiteral("hello\nls -la\nagain\n"));
    }

    void imageBodyByteForByte()
    {
        auto s = source();
        // The attachments arrive as base64 but must travel as raw bytes. Both begin with bytes
        // outside ASCII, so any text conversion on the way would show up in the body comparison.
        const QList<ImageAttachment> images{{QString::fromLatin1(QByteArray("\xff\xd8jpeg").toBase64()), QStringLiteral("jpg")},
                                            {QString::fromLatin1(QByteArray("\x89PNG").toBase64()), QStringLiteral("png")}};
        const ImageSendResult result = AsyncWait::wait(s.sendImage(QStringLiteral("%3"), images, QStringLiteral("look")));
        QVERIFY(result.ok);
        QCOMPARE(result.paths, QStringList({"/tmp/vorlix-uploads/attachment-0.jpg", "/tmp/vorlix-uploads/attachment-1.png"}));
        const RelayPeerRequest request = m_peer->requests("POST", "/api/upload-image").last();
        const QByteArray type = request.header("Content-Type");
        QVERIFY(type.startsWith("multipart/form-data; boundary=Vorlix-Image-"));
        // The text before the boundary value, from multipart up to the equals sign, is 30
        // characters long.
        const QByteArray b = type.mid(30);
        // The boundary is the 13 characters of Vorlix-Image- followed by a UUID of 36 characters
        // in upper case.
        QCOMPARE(b.size(), 13 + 36);
        QCOMPARE(b.mid(13), b.mid(13).toUpper());
        // The boundary differs on every call, so the expected body is put together from the one in
        // the header. Field order, line breaks and the closing dashes all count, and the pane id
        // is not percent-encoded here as it is in a query.
        const QByteArray expected = "--" + b + "\r\nContent-Disposition: form-data; name=\"paneId\"\r\n\r\n%3\r\n"
                                    "--" + b + "\r\nContent-Disposition: form-data; name=\"daemonId\"\r\n\r\n42\r\n"
                                    "--" + b + "\r\nContent-Disposition: form-data; name=\"text\"\r\n\r\nlook\r\n"
                                    "--" + b + "\r\nContent-Disposition: form-data; name=\"image\"; filename=\"attachment-0.jpg\"\r\n"
                                    "Content-Type: image/jpeg\r\n\r\n\xff\xd8jpeg\r\n"
                                    "--" + b + "\r\nContent-Disposition: form-data; name=\"image\"; filename=\"attachment-1.png\"\r\n"
                                    "Content-Type: image/png\r\n\r\n\x89PNG\r\n"
                                    "--" + b + "--\r\n";
        QCOMPARE(request.body, expected);

        // One image that is not strict base64 fails the call before anything is sent.
        const int sent = int(m_peer->requests().size());
        // The second image decodes to ordinary text except for the line break at its end, which
        // strict decoding refuses. The first is valid, so this also shows that all images are
        // decoded before the request starts.
        QCOMPARE(failureOf(s.sendImage(QStringLiteral("%3"), {images.at(0), {QStringLiteral("aGk=\n"), QStringLiteral("png")}}, {})),
                 QStringLiteral("badResponse"));
        QCOMPARE(int(m_peer->requests().size()), sent);
        // No images: the three fields and the closing line.
        AsyncWait::wait(s.sendImage(QStringLiteral("%3"), {}, QString()));
        QCOMPARE(m_panes->uploads().last().files.size(), 0);
        // An empty text is still sent as a field: its header, the blank line, no value, then
        // directly the closing boundary.
        QVERIFY(m_peer->requests().last().body.endsWith("name=\"text\"\r\n\r\n\r\n--" + m_peer->requests().last().header("Content-Type").mid(30) + "--\r\n"));
    }

    void fileBodyByteForByte()
    {
        // The quote in the file name would end the quoted filename parameter early. The body below
        // therefore expects an underscore in its place.
        const QString path = TempHome::current()->path(QStringLiteral("re\"port.bin"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray bytes(100000, '\x01');
        file.write(bytes);
        file.close();

        auto s = source();
        QList<double> progress;
        const FileSendResult result = AsyncWait::wait(s.sendFile(QStringLiteral("%3"), QUrl::fromLocalFile(path),
                                                                 QStringLiteral("see"), [&](double f) { progress << f; }));
        QVERIFY(result.ok);
        const RelayPeerRequest request = m_peer->requests("POST", "/api/upload-file").last();
        const QByteArray b = request.header("Content-Type").mid(30);
        QVERIFY(b.startsWith("Vorlix-File-"));
        const QByteArray expected = "--" + b + "\r\nContent-Disposition: form-data; name=\"paneId\"\r\n\r\n%3\r\n"
                                    "--" + b + "\r\nContent-Disposition: form-data; name=\"daemonId\"\r\n\r\n42\r\n"
                                    "--" + b + "\r\nContent-Disposition: form-data; name=\"text\"\r\n\r\nsee\r\n"
                                    "--" + b + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"re_port.bin\"\r\n"
                                    "Content-Type: application/octet-stream\r\n\r\n" + bytes + "\r\n--" + b + "--\r\n";
        QCOMPARE(request.body, expected);
        QVERIFY(!progress.isEmpty());
        // The last report must be exactly 1.0, so a caller can take it as the end of the upload.
        // Nothing is required of the number of reports, only that there is one and that each lies
        // between 0 and 1.
        QCOMPARE(progress.last(), 1.0);
        for (double f : progress)
            QVERIFY(f >= 0 && f <= 1.0);

        const int sent = int(m_peer->requests().size());
        // A URL that is not a local file is refused as a bad response, while a missing local file
        // gives an error of another type. Neither leads to a request.
        QCOMPARE(failureOf(s.sendFile(QStringLiteral("%3"), QUrl(QStringLiteral("https://example.com/a.txt")), {})),
                 QStringLiteral("badResponse"));
        QVERIFY(failureOf(s.sendFile(QStringLiteral("%3"), QUrl::fromLocalFile(path + "-missing"), {})).startsWith("other: "));
        QCOMPARE(int(m_peer->requests().size()), sent);
    }

    // What is not a regular file, or is larger than the upload limit, is
    // refused before any request: a pipe is not waited on, a device not read.
    void fileThatCannotGoIsNotSent_data()
    {
        QTest::addColumn<QString>("path");
        const QString over = TempHome::current()->path(QStringLiteral("over-limit.bin"));
        QFile file(over);
        // Resizing gives the file a length one byte over the limit without this test having to
        // write that much data.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(DroppedFileRouting::uploadLimitBytes + 1));
        // Only the path is set here; the pipe itself is created in the test function.
        QTest::newRow("named pipe with a writer") << TempHome::current()->path(QStringLiteral("fed-pipe.txt"));
        // This device opens without trouble and reads as empty, so it is the kind of file that has
        // to be checked, not whether it can be read.
        QTest::newRow("device") << QStringLiteral("/dev/null");
        QTest::newRow("over the upload limit") << over;
    }

    void fileThatCannotGoIsNotSent()
    {
        QFETCH(QString, path);
        // Only one row needs the pipe, so it is created on demand. It stays alive until the end of
        // the test, which keeps its writer in place during the call and lets the last check ask
        // about it.
        std::optional<FedPipe> pipe;
        if (path.endsWith(QLatin1String("fed-pipe.txt"))) {
            pipe.emplace(path, QByteArray(1000, 'p'));
            QVERIFY(pipe->isValid());
        }
        auto s = source();
        const int sent = int(m_peer->requests().size());
        QVERIFY2(failureOf(s.sendFile(QStringLiteral("%3"), QUrl::fromLocalFile(path), {})).startsWith("other: "),
                 qPrintable(path));
        QCOMPARE(int(m_peer->requests().size()), sent);
        QVERIFY(m_panes->uploads().isEmpty());
        // Being refused is not enough: the source must not even have opened the pipe, since
        // opening or reading one can block.
        if (pipe)
            QVERIFY(!pipe->wasOpened());
    }

    void bearerRules()
    {
        // The peer stops asking for a token, so the requests below get through and their headers
        // can be looked at.
        m_panes->setBearerToken(std::nullopt);
        // No token means no Authorization header, whereas the empty token below still produces
        // one.
        auto none = source(std::nullopt);
        AsyncWait::wait(none.captureContent(QStringLiteral("%3")));
        QVERIFY(!m_peer->requests().last().hasHeader("Authorization"));
        auto empty = source(QString());
        AsyncWait::wait(empty.captureContent(QStringLiteral("%3")));
        // Sent as "Bearer " (HTTP drops the trailing space on arrival).
        QVERIFY(m_peer->requests().last().hasHeader("Authorization"));
        QCOMPARE(m_peer->requests().last().header("Authorization").trimmed(), QByteArray("Bearer"));
        // A token with a line break in it is never sent as a header.
        auto broken = source(QStringLiteral("a\r\nX-Evil: 1"));
        // The request goes out without the header instead of failing. If the token were written as
        // it is, its second line would arrive as a header of its own, which the last check rules
        // out.
        AsyncWait::wait(broken.captureContent(QStringLiteral("%3")));
        QVERIFY(!m_peer->requests().last().hasHeader("Authorization"));
        QVERIFY(!m_peer->requests().last().hasHeader("X-Evil"));
    }
};

VORLIX_TEST_MAIN_CORE(RelayPaneSourceTest)
#include "RelayPaneSourceTest.moc"
