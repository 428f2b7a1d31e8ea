#include "SignIn/CallbackRequest.h"
#include "SignIn/FormBody.h"
#include "SignIn/IdentityClaims.h"
#include "SignIn/OAuthError.h"
#include "SignIn/TokenResponse.h"
#include "System/Network/ServerAddress.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Parameters = QHash<QString, QString>;

class TestSignInRules : public QObject {
    Q_OBJECT

  private Q_SLOTS:

    void requests() {
        const auto one = [](const QString& value) { return Parameters{{u"code"_s, value}}; };
        QCOMPARE(queryOf("GET http://h/p?code=1#f HTTP/1.1\r\n\r\n"), one(u"1"_s));
        QCOMPARE(queryOf("GET /?code=a%26state%3Db HTTP/1.1\r\n\r\n"), one(u"a&state=b"_s));
        QCOMPARE(queryOf("GET /?code=1&flag&code=2 HTTP/1.1\r\n\r\n"), one(u"2"_s));
        QCOMPARE(queryOf("\r\n\r\nGET /?code=1&sta"), one(u"1"_s));
        for (const QByteArray nothing :
             {"GET /callback HTTP/1.1\r\n\r\n", "GET\r\n\r\n", "GET /?code=\xff\xfe HTTP/1.1"})
            QCOMPARE(queryOf(nothing), Parameters());
    }

    void formValuesAreEscaped() {
        QCOMPARE(formBody({{u"a"_s, u"x+y&z=ü /?:"_s}, {u"b"_s, QString()}}),
                 QByteArray("a=x%2By%26z%3D%C3%BC%20/?:&b="));
    }

    void tokenAnswers() {
        const auto failure = [](const QByteArray& body) {
            try {
                TokenResponse::parse(body);
            } catch (const OAuthError& error) {
                return error.description();
            }
            return QString();
        };
        const QString noToken = u"Token-Austausch fehlgeschlagen: Kein Access Token in der Antwort."_s;
        QCOMPARE(failure("[]"), u"Token-Austausch fehlgeschlagen: Ungueltige JSON-Antwort."_s);
        QCOMPARE(failure(R"({"access_token":""})"), noToken);
        QCOMPARE(failure(R"({"access_token":5})"), noToken);
        const auto tokens = TokenResponse::parse(R"({"access_token":"a","refresh_token":5,"id_token":"i"})");
        QCOMPARE(tokens.accessToken, u"a"_s);
        QCOMPARE(tokens.refreshToken, std::nullopt);
        QCOMPARE(tokens.idToken, std::optional(u"i"_s));
    }

    void claims() {
        const auto subject = [](const char* token) {
            return IdentityClaims::read(QString::fromLatin1(token)).sub;
        };
        QCOMPARE(subject("h.eyJzdWIiOiLDvD8-fiJ9.s"), std::optional(u"ü?>~"_s));
        QCOMPARE(subject("eyJzdWIiOiLDvD8-fiJ9"), std::nullopt); // one piece only
        QCOMPARE(subject("h.%%%.s"), std::nullopt);
        QCOMPARE(subject("h.W10.s"), std::nullopt);                // a list
        QCOMPARE(subject("h.eyJzdWIiOiIifQ.s"), std::nullopt);     // empty
        QCOMPARE(subject("h.eyJzdWIiOiJhXG4ifQ.s"), std::nullopt); // a line break
    }

    void serverAddresses_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("address"); // or why there is none
        const QString incomplete = u"das ist keine Adresse wie https://rechner.example."_s;
        const QString insecure = u"erlaubt sind https oder, nur auf diesem Rechner, http."_s;
        const QString more = u"sie darf nur aus Schema, Rechnername und Port bestehen."_s;
        const QString example = u"https://connect.harvellon.example"_s;
        QTest::newRow("https") << example << example;
        QTest::newRow("slash and blanks") << u' ' + example + u"/ "_s << example;
        QTest::newRow("loopback") << u"http://127.0.0.1:8080"_s << u"http://127.0.0.1:8080"_s;
        QTest::newRow("loopback v6") << u"http://[::1]:8080"_s << u"http://[::1]:8080"_s;
        QTest::newRow("plain http") << u"http://h.example"_s << insecure;
        QTest::newRow("loopback as a prefix") << u"http://127.0.0.1.h.example"_s << insecure;
        QTest::newRow("other scheme") << u"ftp://127.0.0.1"_s << insecure;
        QTest::newRow("loopback as a user") << u"http://127.0.0.1@h.example"_s << more;
        QTest::newRow("with a path") << u"https://h.example/staging"_s << more;
        QTest::newRow("query") << u"https://h.example/?x=1"_s << more;
        QTest::newRow("word") << u"x"_s << incomplete;
        QTest::newRow("host alone") << u"h.example:443"_s << incomplete;
        QTest::newRow("scheme alone") << u"https://"_s << incomplete;
        QTest::newRow("blank in it") << u"https://h example"_s << incomplete;
        QTest::newRow("nothing") << u""_s << incomplete;
    }

    void serverAddresses() {
        QFETCH(QString, text);
        QFETCH(QString, address);
        const ServerAddress checked = ServerAddress::checked(text);
        const bool good = address.startsWith(u"http"_s);
        QCOMPARE(checked.address, good ? address : QString());
        QCOMPARE(checked.problem.section(u" wird nicht verwendet: "_s, 1), good ? QString() : address);
    }

    void refusedServerAddressKeepsItsPassword() {
        for (const QString& text : {u"https://a:geheim@h.example/"_s, u"https://a:geheim@h.example x"_s}) {
            const QString problem = ServerAddress::checked(text).problem;
            QVERIFY2(!problem.contains(u"geheim"_s) && problem.contains(u"h.example"_s), qPrintable(problem));
        }
    }
};

QTEST_GUILESS_MAIN(TestSignInRules)
#include "tst_signin_rules.moc"
