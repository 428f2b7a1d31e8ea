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

    void requests_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<Parameters>("parameters");
        const auto row = [](const char* name, const QByteArray& request, const Parameters& parameters) {
            QTest::newRow(name) << request << parameters;
        };
        const QString code = u"code"_s;
        const QString state = u"state"_s;
        row("usual", "GET /callback?code=abc&state=x-_y HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
            {{code, u"abc"_s}, {state, u"x-_y"_s}});
        row("any path", "GET /?code=1 HTTP/1.1\r\n\r\n", {{code, u"1"_s}});
        row("absolute target", "GET http://h/p?code=1#f HTTP/1.1\r\n\r\n", {{code, u"1"_s}});
        row("encoded separator belongs to the value", "GET /?code=a%26state%3Db HTTP/1.1\r\n\r\n",
            {{code, u"a&state=b"_s}});
        row("later duplicate wins, item without value skipped",
            "GET /?code=1&flag&code=2&=3 HTTP/1.1\r\n\r\n", {{code, u"2"_s}, {QString(), u"3"_s}});
        row("leading empty lines", "\r\n\r\nGET /?code=1 HTTP/1.1\r\n", {{code, u"1"_s}});
        row("split in the middle", "GET /callback?code=abc&sta", {{code, u"abc"_s}});
        row("no query", "GET /callback HTTP/1.1\r\n\r\n", {});
        row("no target", "GET\r\n\r\n", {});
        row("not UTF-8", "GET /?code=\xff\xfe HTTP/1.1\r\n\r\n", {});
        row("nothing", "", {});
        row("noise", QByteArray(8192, '%'), {});
    }

    void requests() {
        QFETCH(QByteArray, request);
        QFETCH(Parameters, parameters);
        QCOMPARE(queryOf(request), parameters);
    }

    void formValuesAreEscaped() {
        QCOMPARE(formBody({{u"a"_s, u"x+y&z=ü /?:"_s}, {u"b"_s, QString()}}),
                 QByteArray("a=x%2By%26z%3D%C3%BC%20/?:&b="));
    }

    void tokenAnswers_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("failure");
        const QString notJson = u"Token-Austausch fehlgeschlagen: Ungueltige JSON-Antwort."_s;
        const QString noToken = u"Token-Austausch fehlgeschlagen: Kein Access Token in der Antwort."_s;
        QTest::newRow("html") << QByteArray("<html>") << notJson;
        QTest::newRow("list") << QByteArray("[]") << notJson;
        QTest::newRow("nothing") << QByteArray() << notJson;
        QTest::newRow("no token") << QByteArray("{}") << noToken;
        QTest::newRow("empty token") << QByteArray(R"({"access_token":""})") << noToken;
        QTest::newRow("number") << QByteArray(R"({"access_token":5})") << noToken;
        QTest::newRow("good") << QByteArray(R"({"access_token":"a","refresh_token":5,"id_token":"i"})")
                              << QString();
    }

    void tokenAnswers() {
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        try {
            const TokenResponse tokens = TokenResponse::parse(body);
            QCOMPARE(failure, QString());
            QCOMPARE(tokens.accessToken, u"a"_s);
            QCOMPARE(tokens.refreshToken, std::nullopt);
            QCOMPARE(tokens.idToken, std::optional(u"i"_s));
        } catch (const OAuthError& error) {
            QCOMPARE(error.description(), failure);
        }
    }

    void claims_data() {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("sub");
        // Payloads of every length modulo 3, so that each padding occurs.
        for (const char* sub : {"a", "ab", "abc", "ü?>~"}) {
            const QByteArray json = QByteArray("{'sub':'%'}").replace('\'', '"').replace("%", sub);
            QTest::newRow(sub) << QString::fromLatin1(json.toBase64(QByteArray::Base64UrlEncoding |
                                                                    QByteArray::OmitTrailingEquals))
                               << QString::fromUtf8(sub);
        }
        QTest::newRow("not base64") << u"%%%"_s << QString();
        QTest::newRow("not an object") << u"W10"_s << QString();
    }

    void claims() {
        QFETCH(QString, payload);
        QFETCH(QString, sub);
        QCOMPARE(IdentityClaims::read(u"h.%1.s"_s.arg(payload)).sub.value_or(QString()), sub);
        QCOMPARE(IdentityClaims::read(payload).sub, std::nullopt); // one piece only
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
