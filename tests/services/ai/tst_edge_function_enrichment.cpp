/*
 * Checks how EdgeFunctionEnrichmentService turns a backend function call into an EnrichmentResult,
 * and when it falls back to local rules instead. Each test sets up a FakeBackendClient with a
 * session, a canned functionAnswer and an error string. It then drives the coroutine to completion
 * with QCoro::waitFor and inspects both the result and the client's recorded calls. Fallback cases
 * compare the whole result with HeuristicEnrichmentService::enrichNow on the same file name and
 * text, so changes to the heuristic rules are followed here without editing these rows.
 */
#include "services/ai/edge_function_enrichment_service.h"
#include "support/fake_backend_client.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds a session with both tokens, a user id and an expiry one hour after the current UTC time,
// so the expiry stays in the future while the test runs.
AuthSession signedInSession()
{
    AuthSession session;
    session.accessToken = QStringLiteral("access");
    session.refreshToken = QStringLiteral("refresh");
    session.expiresAt = QDateTime::currentDateTimeUtc().addSecs(3600);
    session.user.id = QStringLiteral("user-1");
    session.user.email = QStringLiteral("user@example.test");
    return session;
}

// Wrapping the fragment in brackets lets a bare array, a scalar or an object parse the same way
// and come back as element 0. If the fragment is not valid JSON, the array is empty and at(0)
// gives an undefined value.
QJsonValue parse(const char* json)
{
    return QJsonDocument::fromJson(QByteArray("[") + json + "]").array().at(0);
}

// The text carries leading and trailing spaces and a line break, which requestBody relies on to
// show that the text is forwarded exactly as given.
const QString kFileName = QStringLiteral("Receipt_2024-05-01.png");
const QString kText = QStringLiteral("  Order total 42.00\nPaid with card  ");

} // namespace

class TestEdgeFunctionEnrichment : public QObject {
    Q_OBJECT

private slots:
    void cloudAnswer_data();
    void cloudAnswer();
    void notConfiguredUsesLocalRules();
    void signedOutMakesNoRequest();
    void requestBody();
    void noImageAndShortTextMakesNoRequest_data();
    void noImageAndShortTextMakesNoRequest();
    void imageIsSentAsPng();

private:
    // Expected result for every fallback case, built from the same kFileName and kText that the
    // service is given.
    EnrichmentResult heuristic() const
    {
        return HeuristicEnrichmentService().enrichNow(kFileName, kText);
    }
};

// The columns after fallsBack hold the expected fields and are read only when fallsBack is false.
// Accepted answers have trimmed strings, lowercased tags, and a category from the known list or
// else "other". A blank title with no usable tags, a non-object answer, a field of the wrong type
// or a non-empty error string makes the service return the heuristic result.
void TestEdgeFunctionEnrichment::cloudAnswer_data()
{
    QTest::addColumn<QJsonValue>("answer");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("fallsBack");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QStringList>("tags");
    QTest::addColumn<QString>("category");

    // "Finance" is accepted because the category is lowercased before the lookup; isKnown itself
    // rejects the capitalised form.
    QTest::newRow("capitalised category accepted")
        << parse(R"({"title":"  Bank transfer ","summary":" Sent money. ","tags":[" Bank ","UPI"],
                    "category":"Finance"})")
        << QString() << false << QStringLiteral("Bank transfer") << QStringLiteral("Sent money.")
        << QStringList{"bank", "upi"} << QStringLiteral("finance");
    // Escape sequences, the C1 control and the CR LF pair are removed, and the line break becomes
    // one space, so "Sent\r\nmoney." ends up as "Sent money.".
    QTest::newRow("control sequences dropped")
        << parse(R"({"title":"\u001b]0;x\u0007Bank\u001b[31m transfer","summary":"Sent\r\nmoney.",
                    "tags":["\u001b[1mBank","\u009b2Jupi"],"category":"finance"})")
        << QString() << false << QStringLiteral("Bank transfer") << QStringLiteral("Sent money.")
        << QStringList{"bank", "upi"} << QStringLiteral("finance");
    QTest::newRow("unknown category becomes other")
        << parse(R"({"title":"Loan","tags":[],"category":"Banking"})") << QString() << false
        << QStringLiteral("Loan") << QString() << QStringList{} << QStringLiteral("other");
    // Blank entries are skipped before counting: A, B, C, D, E, F and G fill the seven places and
    // H is dropped.
    QTest::newRow("ten tags, two blank: first seven non-blank")
        << parse(R"({"title":"T","tags":["A"," ","B","C","","D","E","F","G","H"],
                    "category":"web"})")
        << QString() << false << QStringLiteral("T") << QString()
        << QStringList{"a", "b", "c", "d", "e", "f", "g"} << QStringLiteral("web");
    QTest::newRow("missing category is other")
        << parse(R"({"title":"Only a title"})") << QString() << false
        << QStringLiteral("Only a title") << QString() << QStringList{} << QStringLiteral("other");
    // A non-blank tag is enough to accept the answer even with an empty title; compare with the
    // later fallback rows.
    QTest::newRow("tags without title are used")
        << parse(R"({"title":"","tags":["x"],"category":"chat"})") << QString() << false
        << QString() << QString() << QStringList{"x"} << QStringLiteral("chat");
    // Numbers and booleans in the tag list are written out as 42, true and 1.5 rather than
    // rejecting the answer, unlike a number in the title field.
    QTest::newRow("non-string tags become text")
        << parse(R"({"title":"N","tags":[42, true, 1.5]})") << QString() << false
        << QStringLiteral("N") << QString() << QStringList{"42", "true", "1.5"}
        << QStringLiteral("other");
    QTest::newRow("null fields read as absent")
        << parse(R"({"title":"N","summary":null,"tags":null,"category":null})") << QString()
        << false << QStringLiteral("N") << QString() << QStringList{} << QStringLiteral("other");
    // A summary and a valid category do not rescue an answer whose title is blank and whose tag
    // list is empty.
    QTest::newRow("empty title and no tags")
        << parse(R"({"title":"  ","summary":"s","tags":[],"category":"code"})") << QString() << true
        << QString() << QString() << QStringList{} << QString();
    QTest::newRow("blank tags only")
        << parse(R"({"tags":[" ",""],"category":"code"})") << QString() << true << QString()
        << QString() << QStringList{} << QString();
    QTest::newRow("answer is not an object")
        << parse(R"(["title"])") << QString() << true << QString() << QString() << QStringList{}
        << QString();
    QTest::newRow("answer is null") << QJsonValue() << QString() << true << QString() << QString()
                                    << QStringList{} << QString();
    // One field of the wrong type rejects the whole answer, even though its tags alone would have
    // been accepted.
    QTest::newRow("number where a string belongs")
        << parse(R"({"title":7,"tags":["x"]})") << QString() << true << QString() << QString()
        << QStringList{} << QString();
    QTest::newRow("category of the wrong type")
        << parse(R"({"title":"T","category":3})") << QString() << true << QString() << QString()
        << QStringList{} << QString();
    QTest::newRow("tags not a list") << parse(R"({"title":"T","tags":"a,b"})") << QString() << true
                                     << QString() << QString() << QStringList{} << QString();
    // A non-empty error means the answer is ignored, title included.
    QTest::newRow("error status") << parse(R"({"title":"ignored"})")
                                  << QStringLiteral("Edge Function returned a non-2xx status code")
                                  << true << QString() << QString() << QStringList{} << QString();
}

// Every row, fallback or not, must produce exactly one invokeFunction call to "enrich", so the
// fallback happens after the request rather than in place of it.
void TestEdgeFunctionEnrichment::cloudAnswer()
{
    QFETCH(QJsonValue, answer);
    QFETCH(QString, error);
    QFETCH(bool, fallsBack);

    FakeBackendClient client;
    client.setSession(signedInSession(), AuthEvent::SignedIn);
    client.functionAnswer = answer;
    client.error = error;
    EdgeFunctionEnrichmentService service(&client);

    const EnrichmentResult result = QCoro::waitFor(service.enrich(kFileName, kText));
    QCOMPARE(client.calls.size(), 1);
    QCOMPARE(client.calls.first().operation, QStringLiteral("invokeFunction"));
    QCOMPARE(client.calls.first().arguments.value(QStringLiteral("name")).toString(),
             QStringLiteral("enrich"));
    // Fallback rows are judged only against heuristic(), so their remaining columns are never
    // fetched.
    if (fallsBack) {
        QCOMPARE(result, heuristic());
        return;
    }
    QFETCH(QString, title);
    QFETCH(QString, summary);
    QFETCH(QStringList, tags);
    QFETCH(QString, category);
    QCOMPARE(result.title, title);
    QCOMPARE(result.summary, summary);
    QCOMPARE(result.tags, tags);
    QCOMPARE(result.category, category);
}

// With no backend client there is nothing to call, so the result must equal the local one.
void TestEdgeFunctionEnrichment::notConfiguredUsesLocalRules()
{
    EdgeFunctionEnrichmentService service(nullptr);
    QCOMPARE(QCoro::waitFor(service.enrich(kFileName, kText)), heuristic());
}

// The client has no session, so the service must not call the function and must answer with the
// local rules.
void TestEdgeFunctionEnrichment::signedOutMakesNoRequest()
{
    FakeBackendClient client;
    client.functionAnswer = parse(R"({"title":"cloud","tags":["x"]})");
    EdgeFunctionEnrichmentService service(&client);
    QCOMPARE(QCoro::waitFor(service.enrich(kFileName, kText)), heuristic());
    QVERIFY(client.calls.isEmpty());

    // Signing in later is seen by the same service.
    client.setSession(signedInSession(), AuthEvent::SignedIn);
    // A call made after signing in reaches the backend, which shows the session is checked on each
    // enrich call rather than once at construction.
    QCOMPARE(QCoro::waitFor(service.enrich(kFileName, kText)).title, QStringLiteral("cloud"));
    QCOMPARE(client.calls.size(), 1);
}

void TestEdgeFunctionEnrichment::requestBody()
{
    FakeBackendClient client;
    client.setSession(signedInSession(), AuthEvent::SignedIn);
    client.functionAnswer = parse(R"({"title":"t"})");
    EdgeFunctionEnrichmentService service(&client);
    // The image path points to no file, so the body may hold only the text and the file name.
    QCoro::waitFor(service.enrich(kFileName, kText, QStringLiteral("/no/such/image.png")));

    QCOMPARE(client.calls.size(), 1);
    const QJsonObject body =
        client.calls.first().arguments.value(QStringLiteral("body")).toObject();
    // The text goes as recognised, not trimmed again; no image could be made.
    QCOMPARE(body, (QJsonObject{{"ocrText", kText}, {"fileName", kFileName}}));
}

// Without a usable image, the text must have at least four characters after trimming. "  abc \n"
// trims to three and stays local, while "abcd" is sent.
void TestEdgeFunctionEnrichment::noImageAndShortTextMakesNoRequest_data()
{
    QTest::addColumn<QString>("ocrText");
    QTest::addColumn<bool>("requested");

    QTest::newRow("three characters") << QStringLiteral("abc") << false;
    QTest::newRow("three characters padded") << QStringLiteral("  abc \n") << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("four characters") << QStringLiteral("abcd") << true;
}

void TestEdgeFunctionEnrichment::noImageAndShortTextMakesNoRequest()
{
    QFETCH(QString, ocrText);
    QFETCH(bool, requested);

    FakeBackendClient client;
    client.setSession(signedInSession(), AuthEvent::SignedIn);
    client.functionAnswer = parse(R"({"title":"From the cloud","tags":["c"]})");
    EdgeFunctionEnrichmentService service(&client);
    // The file exists but holds no image data, so an image path is given yet nothing can be
    // encoded, and the text alone decides.
    const QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A file that exists but is not an image cannot be encoded.
    const QString path = dir.filePath(QStringLiteral("broken.png"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not an image");
    file.close();

    const EnrichmentResult result =
        QCoro::waitFor(service.enrich(QStringLiteral("broken.png"), ocrText, path));
    QCOMPARE(client.calls.size(), requested ? 1 : 0);
    if (requested) {
        const QJsonObject body =
            client.calls.first().arguments.value(QStringLiteral("body")).toObject();
        QVERIFY(!body.contains(QStringLiteral("imageBase64")));
        QCOMPARE(body.value(QStringLiteral("ocrText")).toString(), ocrText);
        QCOMPARE(result.title, QStringLiteral("From the cloud"));
    } else {
        // The local result here uses "broken.png", matching the file name passed to the service.
        QCOMPARE(result,
                 HeuristicEnrichmentService().enrichNow(QStringLiteral("broken.png"), ocrText));
    }
}

// A 2048 by 512 image must reach the backend as a PNG of 1024 by 256, which halves both sides and
// keeps the 4:1 shape.
void TestEdgeFunctionEnrichment::imageIsSentAsPng()
{
    FakeBackendClient client;
    client.setSession(signedInSession(), AuthEvent::SignedIn);
    client.functionAnswer = parse(R"({"title":"Picture","tags":["img"],"category":"design"})");
    EdgeFunctionEnrichmentService service(&client);

    const QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("wide.png"));
    QImage image(2048, 512, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY(image.save(path, "PNG"));

    // An image is enough even without any text.
    const EnrichmentResult result =
        QCoro::waitFor(service.enrich(QStringLiteral("wide.png"), QString(), path));
    QCOMPARE(result.category, QStringLiteral("design"));
    QCOMPARE(client.calls.size(), 1);
    const QJsonObject body =
        client.calls.first().arguments.value(QStringLiteral("body")).toObject();
    // toString() gives an empty string whether the key is empty or absent, so this only checks
    // that no text was sent.
    QCOMPARE(body.value(QStringLiteral("ocrText")).toString(), QString());
    const QByteArray png =
        QByteArray::fromBase64(body.value(QStringLiteral("imageBase64")).toString().toLatin1());
    // Checks the PNG file signature before decoding, so an image encoded in another format fails
    // here.
    QVERIFY(png.startsWith("\x89PNG"));
    QImage sent;
    QVERIFY(sent.loadFromData(png, "PNG"));
    QCOMPARE(sent.size(), QSize(1024, 256));
}

QTEST_GUILESS_MAIN(TestEdgeFunctionEnrichment)
#include "tst_edge_function_enrichment.moc"
