#include "ActionParts.h"

#include "Actions/Database/DatabaseShell.h"
#include "Actions/OpenDatabase.h"
#include "sandbox/Sandbox.h"
#include "sandbox/ssh/ProjectTrees.h"
#include "sandbox/ssh/SlowLine.h"
#include "support/DesktopShell.h"
#include "support/Leftovers.h"

#include <QTcpServer>
#include <QTcpSocket>

using namespace std::chrono_literals;

/// Tunnels over real ssh, to a server of ours that greets as a database does and repeats what it hears.
class TestTunnels : public QObject {
    Q_OBJECT

    QTemporaryDir m_platformFolder;
    std::unique_ptr<sandbox::Sandbox> m_platform;
    QTemporaryDir m_home;
    Shell m_shell;
    QTcpServer m_database;
    bool m_greets = true;
    std::unique_ptr<ActionParts> m_parts;
    Project m_project;
    QString m_login;

    [[nodiscard]] TunnelLimits limits() const { return {2s, 15s, 1500ms, m_database.serverPort()}; }

    [[nodiscard]] sandbox::HostedProject hosted() const { return m_platform->people().at(0).projects.at(0); }

    quint16 open() { return await(m_parts->tunnels.open(m_login)); }

    QString failure() {
        try {
            open();
            return u"none"_s;
        } catch (const TunnelError& error) {
            return error.description();
        }
    }

    /// Whether what goes into a port comes out of it again.
    static bool isEchoed(QTcpSocket& socket) {
        QByteArray heard;
        socket.write("ping");
        return QTest::qWaitFor([&] { return heard.append(socket.readAll()).endsWith("ping"); });
    }

    [[nodiscard]] qsizetype tunnels() const { return processesWith(m_home.filePath(u"s/"_s)).size(); }

  private Q_SLOTS:

    void initTestCase() {
        m_platform = std::make_unique<sandbox::Sandbox>(sandbox::Options{m_platformFolder.path(), 0, true});
        connect(&m_database, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* const socket = m_database.nextPendingConnection();
            connect(socket, &QIODevice::readyRead, socket, [socket] { socket->write(socket->readAll()); });
            if (m_greets)
                socket->write("greeting");
        });
    }

    void init() {
        QVERIFY(m_database.listen(QHostAddress::LocalHost));
        HostSystem host = HostSystem::linuxDesktop(m_home.path());
        host.ssh = m_platform->ssh().binFolder() + u"/ssh"_s;
        host.privateFolder = m_home.path();
        host.programFolders = {m_home.filePath(u"bin"_s)};
        host.socketFolder = m_home.filePath(u"s"_s);
        m_parts = std::make_unique<ActionParts>(host, m_shell, limits());
        m_project = {hosted().domain, std::nullopt, QString::number(hosted().webspaceID), u"/"_s,
                     ProjectType::ssh};
        m_login = m_project.sshLogin();
    }

    void cleanup() {
        await(m_parts->tunnels.close());
        QTRY_COMPARE(tunnels(), 0);
        QVERIFY(m_parts->tunnels.isIdle());
        m_database.close();
        m_greets = true;
        m_platform->ssh().acceptKey(true);
        m_platform->ssh().letClientsUse(m_platform->ssh().port());
    }

    void oneIsUsedByAllUntilNobodyIsLeft() {
        QFile configuration(m_platform->ssh().configFile()); // with a forwarding of the user's that fails
        QVERIFY(configuration.open(QIODevice::Append));
        configuration.write(
            QStringLiteral("Host *\nLocalForward 127.0.0.1:%1 a:1\n").arg(m_database.serverPort()).toUtf8());
        configuration.close();
        const QCoro::Task<quint16> first = m_parts->tunnels.open(m_login);
        const quint16 port = open();
        QVERIFY(first.isReady());
        QCOMPARE(open(), port);
        QCOMPARE(tunnels(), 1);
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(QTest::qWaitFor([&] { return client.bytesAvailable() > 0; }));
        QTest::qWait(3500); // longer than a tunnel stays that is not used
        QVERIFY(isEchoed(client));
        client.disconnectFromHost();
        QTRY_COMPARE_WITH_TIMEOUT(tunnels(), 0, 6000);
        QVERIFY(m_parts->tunnels.isIdle());
        QCOMPARE(open(), port); // which the client knows
    }

    void aFrozenOneIsReplaced() {
        sandbox::SlowLine line(m_platform->ssh().port());
        m_platform->ssh().letClientsUse(line.port());
        open();
        line.freezeConnections();
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, open());
        QVERIFY(client.waitForConnected());
        QVERIFY(isEchoed(client));
        QCOMPARE(tunnels(), 1);
    }

    void failuresAreToldAndLeaveNothing() {
        m_greets = false;
        QVERIFY(failure().endsWith(u": Die Datenbank antwortet nicht."_s));
        m_database.close();
        QVERIFY2(failure().contains(u": Der Server lässt keine Verbindung zur Datenbank"_s),
                 qPrintable(failure()));
        QTRY_COMPARE(tunnels(), 0);
        m_platform->ssh().acceptKey(false);
        QVERIFY(failure().startsWith(u"Tunnel zu %1 fehlgeschlagen: "_s.arg(m_login)));
        QVERIFY(failure().contains(u"Permission denied"_s));
        m_parts->programs.database = DatabaseWay::shell;
        await(openDatabase(m_parts->context, m_project, false));
        QCOMPARE(
            m_parts->report.text,
            u"mysql wurde nicht gefunden. Ein anderes Programm kannst du in den Einstellungen wählen."_s);
    }

    void anyClientGetsAPlainAddress() {
        DesktopShell shell;
        ActionParts parts(m_parts->host, shell, limits());
        parts.programs.database = DatabaseWay::tunnel;
        await(openDatabase(parts.context, m_project, false));
        const quint16 port = await(parts.tunnels.open(m_login));
        QCOMPARE(shell.opened, QStringList(u"mysql://%1:%2@127.0.0.1:%3/%4"_s.arg(
                                   databaseUser(hosted()), u"ge%26heim-"_s + m_project.webspaceID,
                                   QString::number(port), databaseName(hosted()))));
        await(parts.tunnels.close());
    }

    void mysqlGetsThePasswordInAFileThatIsGone() {
        const QString record = m_home.filePath(u"record"_s);
        const QByteArray got = QFile::encodeName(record + u".new"_s);
        write(m_home.filePath(u"bin/mysql"_s),
              "#!/bin/sh\nexec >" + got + "\necho \"$@\"; ls -A " + QFile::encodeName(m_home.path()) +
                  "/mysql; cat \"${1#*=}\"; mv " + got + ' ' + QFile::encodeName(record) + '\n',
              QFile::ExeOwner);
        write(m_home.filePath(u"bin/term"_s), "#!/bin/sh\nexec \"$@\"\n", QFile::ExeOwner);
        m_parts->programs.database = DatabaseWay::shell;
        m_parts->programs.terminal = ProgramChoices::own();
        m_parts->programs.terminalCommand = u"term %c"_s;
        await(openDatabase(m_parts->context, m_project, false));
        const QString port = QString::number(open());
        const QString database = databaseName(hosted());
        QCOMPARE(m_parts->report.text,
                 u"Öffne %1 DB (%2) über den Tunnel 127.0.0.1:%3..."_s.arg(m_project.domain, database, port));
        QFile file(record);
        QTRY_VERIFY(file.exists());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()),
                 u"--defaults-file=/dev/fd/3\n[client]\nprotocol=tcp\nhost=127.0.0.1\nport=%1\nuser=\"%2\"\n"
                 "password=\"%3\"\n[mysql]\ndatabase=\"%4\"\n"_s.arg(port, databaseUser(hosted()),
                                                                     databasePassword(hosted()), database));
    }

    /// As the option files of mysql are read: tried with my_print_defaults.
    void valuesCannotBecomeOptions() {
        const std::optional<QByteArray> options =
            mysqlOptions({u"-d"_s, u"a\"b#c\\"_s, u"p\npager=\"evil\"\r"_s}, 1);
        QVERIFY(options &&
                options->contains("user=\"a\\\"b#c\\\\\"\npassword=\"p\\npager=\\\"evil\\\"\\r\"\n"));
        QVERIFY(!mysqlOptions({u"d"_s, QString(QChar(QChar::Null)), {}}, 1));
        QCOMPARE(tunnelledAddress({u"d/b"_s, u"u@h"_s, u"p:w/?#ä"_s}, 33),
                 u"mysql://u%40h:p%3Aw%2F%3F%23%C3%A4@127.0.0.1:33/d%2Fb"_s);
    }
};

QTEST_GUILESS_MAIN(TestTunnels)
#include "tst_tunnels.moc"
