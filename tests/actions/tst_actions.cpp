#include "Actions/DatabaseCredentials.h"
#include "Actions/DirectoryWait.h"
#include "Actions/SearchDomain.h"
#include "Actions/SiteAddresses.h"
#include "Actions/TerminalProgram.h"
#include "Actions/VSCodeLauncher.h"
#include "support/Await.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;

namespace {
class RecordingShell : public Shell {
  public:
    QStringList calls;

    QCoro::Task<ShellResult> run(QString executable, QStringList arguments,
                                 std::chrono::milliseconds) override {
        calls.append(executable + QLatin1Char('|') + arguments.join(QLatin1Char('|')));
        if (executable.endsWith(QLatin1String("which")))
            co_return ShellResult{1, {}, {}};
        throw ShellError::launchFailed(executable); // an editor that does not start is nobody's failure
    }
};

const Project sshProject{QStringLiteral("example.org"), std::nullopt, QStringLiteral("4711"),
                         QStringLiteral("/"), ProjectType::ssh};
const Project ownProject{QStringLiteral("example.org"), std::nullopt, QStringLiteral("4711"),
                         QStringLiteral("/"), ProjectType::harvellon};
} // namespace

class TestActions : public QObject {
    Q_OBJECT

  private Q_SLOTS:

    void fileNames_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::newRow("usual") << "www.example-1.org"
                               << "www.example-1.org";
        QTest::newRow("umlaut and blank") << QStringLiteral("bücher laden.de") << "b-cher-laden.de";
        QTest::newRow("beyond the first plane") << QStringLiteral("a😀b") << "a-b";
        QTest::newRow("edges") << "../-a_b-.."
                               << "a_b";
        QTest::newRow("nothing left") << ".-.-"
                                      << "project";
        QTest::newRow("path") << "../../etc/passwd"
                              << "etc-passwd";
    }

    void fileNames() {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QCOMPARE(sanitizedFileName(text), name);
    }

    void editorIsAskedInOrder() {
        QTemporaryDir folder;
        RecordingShell shell;
        HostSystem host = HostSystem::macOS(folder.path());
        host.temporaryFolder = folder.path();
        const QString workspace =
            folder.filePath(QStringLiteral("HarvellonConnect-VSCode/example.org.code-workspace"));
        const QString tree = QStringLiteral("/m/a \"b\"");
        await(VSCodeLauncher(host, shell).open(QStringLiteral("example.org"), tree));
        QCOMPARE(shell.calls,
                 (QStringList{QStringLiteral("/usr/bin/which|code"),
                              QStringLiteral("/usr/bin/open|-a|Visual Studio Code|") + workspace}));
        QFile file(workspace);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject content = QJsonDocument::fromJson(file.readAll()).object();
        QCOMPARE(content.value(QLatin1String("folders"))[0][QLatin1String("path")].toString(), tree);
        QCOMPARE(content[QLatin1String("settings")][QLatin1String("editor.formatOnSave")], QJsonValue(false));

        const QString insiders = folder.filePath(QStringLiteral("insiders"));
        QVERIFY(QFile::copy(workspace, insiders));
        host.editorLaunchers = {folder.filePath(QStringLiteral("missing")), insiders};
        host.temporaryFolder = QStringLiteral("/proc/nowhere"); // cannot be written
        shell.calls.clear();
        await(VSCodeLauncher(host, shell).open(QStringLiteral("example.org"), tree));
        QCOMPARE(shell.calls.last(),
                 insiders + QStringLiteral("|--new-window|--disable-workspace-trust|") + tree);
    }

    void folderThatAppearsInTimeIsFound() {
        QTemporaryDir parent;
        const QString folder = parent.filePath(QStringLiteral("web"));
        QTimer::singleShot(700, this, [&] { QDir().mkdir(folder); });
        QElapsedTimer timer;
        timer.start();
        QVERIFY(await(waitForDirectory(folder, 2s)));
        QVERIFY(timer.elapsed() >= 700);
        QVERIFY(!await(waitForDirectory(folder, 0s)));
        timer.restart();
        QVERIFY(!await(waitForDirectory(folder + QStringLiteral("/none"), 1s)));
        QVERIFY(timer.elapsed() >= 1000);
        QFile file(parent.filePath(QStringLiteral("file")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(!await(waitForDirectory(file.fileName(), 1s)));
    }

    void dotenv_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << "DB_PASSWORD=a=b"
                               << "a=b";
        QTest::newRow("quoted with a hash") << "DB_PASSWORD=\"a#b\""
                                            << "a#b";
        QTest::newRow("comment behind") << "DB_PASSWORD=a #comment"
                                        << "a";
        QTest::newRow("one quote") << "DB_PASSWORD=\""
                                   << "\"";
        QTest::newRow("mixed quotes") << "DB_PASSWORD='a\""
                                      << "'a\"";
        QTest::newRow("empty") << "DB_PASSWORD="
                               << "";
        QTest::newRow("blanks and tabs") << "\t DB_PASSWORD \t=\t 'x y' "
                                         << "x y";
        QTest::newRow("commented line first") << "#DB_PASSWORD=no\n DB_PASSWORD=yes\nDB_PASSWORD=later"
                                              << "yes";
        QTest::newRow("other line breaks")
            << QStringLiteral("A=1\vB=2\fC\u0085D=3\u2028DB_PASSWORD=x\u2029E=4") << "x";
        QTest::newRow("carriage returns") << "A=1\r\nDB_PASSWORD=x\r\n"
                                          << "x";
        QTest::newRow("other case") << "db_password=x" << QString();
        QTest::newRow("longer name") << "MY_DB_PASSWORD=x" << QString();
        QTest::newRow("no sign") << "DB_PASSWORD" << QString();
    }

    void dotenv() {
        QFETCH(QString, text);
        QFETCH(QString, value);
        const std::optional<QString> found = dotenvValue(text, QStringLiteral("DB_PASSWORD"));
        QCOMPARE(found.has_value(), !value.isNull());
        QCOMPARE(found.value_or(QString()), value);
    }

    void settings_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("found"); // database/user/password
        QTest::newRow("array") << "'dbname' => 'db1', 'user'=>'u1',\n 'password'   =>\n 'p&s'"
                               << "db1/u1/p&s";
        QTest::newRow("first wins") << "'user' => 'a', 'user' => 'b', 'dbname' => 'd', 'password' => ''"
                                    << "d/a/";
        QTest::newRow("double quotes")
            << "'dbname' => 'd', 'user' => 'u', \"password\" => \"p\"" << QString();
        QTest::newRow("noise") << QString(3000000, QLatin1Char('\'')) << QString();
    }

    void settings() {
        QFETCH(QString, text);
        QFETCH(QString, found);
        const std::optional<DatabaseCredentials> credentials = credentialsIn(text, ProjectType::harvellon);
        QCOMPARE(credentials.has_value(), !found.isNull());
        if (credentials)
            QCOMPARE(credentials->database + QLatin1Char('/') + credentials->user + QLatin1Char('/') +
                         credentials->password,
                     found);
    }

    void addresses() {
        QCOMPARE(databaseAddress(ownProject,
                                 {QStringLiteral("db1"), QStringLiteral("u1"), QStringLiteral("p&s")},
                                 QStringLiteral("/home/e b")),
                 QStringLiteral(
                     "mysql://u1:p&s@127.0.0.1:3306/db1?ssh_host=example.org&ssh_port=22&ssh_user=ssh4711"
                     "&ssh_keyLocation=/home/e%20b/.ssh/id_rsa&ssh_keyLocationEnabled=1"));
        QCOMPARE(
            configurationArguments(sshProject).join(QLatin1Char(' ')),
            QStringLiteral("-o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o ConnectTimeout=10 "
                           "ssh4711@example.org cat web/.env"));
        QCOMPARE(configurationArguments(ownProject).last(),
                 QStringLiteral("../../web/config/system/settings.php"));
        QCOMPARE(siteAddress(sshProject, false), QStringLiteral("https://example.org"));
        QCOMPARE(siteAddress(sshProject, true), QStringLiteral("https://example.org/admin"));
        QCOMPARE(shellAddress(sshProject), QStringLiteral("ssh://ssh4711@example.org"));
        QCOMPARE(cacheAddress(sshProject), QStringLiteral("https://example.org/?type=5820917364"));
    }

    void hosts_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("host");
        QTest::newRow("www") << "https://www.example.org/page"
                             << "example.org";
        QTest::newRow("other sub-domain") << "https://shop.example.org:8443?x"
                                          << "shop.example.org";
        QTest::newRow("capitals stay") << "https://WWW.EXAMPLE.ORG"
                                       << "WWW.EXAMPLE.ORG";
        QTest::newRow("user") << "https://www.a@b.example/"
                              << "b.example";
        QTest::newRow("chrome") << "chrome://newtab/"
                                << "newtab";
        QTest::newRow("address") << "http://[::1]:80/x"
                                 << "::1";
        QTest::newRow("blank page") << "about:blank" << QString();
        QTest::newRow("nothing") << "" << QString();
        QTest::newRow("words") << "example.org" << QString();
    }

    void hosts() {
        QFETCH(QString, address);
        QFETCH(QString, host);
        QCOMPARE(searchDomain(address).value_or(QString()), host);
    }

    void terminalIsFoundAsDesktopsDo() {
        QTemporaryDir folder;
        const auto install = [&folder](const char* name) {
            QFile file(folder.filePath(QLatin1String(name)));
            return file.open(QIODevice::WriteOnly) && file.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        };
        const QStringList path{folder.path()};
        QCOMPARE(terminalProgram(path, {}), std::nullopt);
        QVERIFY(install("xterm"));
        QCOMPARE(terminalProgram(path, {})->arguments, QStringList{QStringLiteral("-e")});
        QVERIFY(install("gnome-terminal"));
        QVERIFY(QFile::link(folder.filePath(QStringLiteral("gnome-terminal")),
                            folder.filePath(QStringLiteral("x-terminal-emulator"))));
        QCOMPARE(terminalProgram(path, {})->arguments,
                 QStringList{QStringLiteral("--")}); // what the link leads to
        QCOMPARE(terminalProgram(path, QStringLiteral("xterm"))->executable,
                 folder.filePath(QStringLiteral("xterm")));
        QVERIFY(install("xdg-terminal-exec"));
        QCOMPARE(terminalProgram(path, QStringLiteral("xterm"))->arguments, QStringList());
    }
};

QTEST_GUILESS_MAIN(TestActions)
#include "tst_actions.moc"
