#include "System/Managed/ManagedSettings.h"
#include "desktop/DesktopFixture.h"
#include "desktop/Heard.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

/// What an administrator lays down in a file: which values and which files count, and that the user cannot
/// change it.
class TestManaged : public DesktopTest {
    Q_OBJECT

  public:
    TestManaged() : DesktopTest(false) {}

  private:
    const QString m_name = u"/harvellon.com/HarvellonConnect.conf"_s;
    std::unique_ptr<QTemporaryDir> m_xdg;

    /// With that in the file of a folder that the environment names.
    [[nodiscard]] ManagedSettings read(const QByteArray& content, const QString& place = {},
                                       mode_t mode = 0755, uid_t owner = 0) {
        m_xdg = std::make_unique<QTemporaryDir>();
        const QByteArray path = QFile::encodeName(m_xdg->path() + place);
        QFile file(m_xdg->path() + m_name);
        if (!QDir(m_xdg->path()).mkdir(u"harvellon.com"_s) || !file.open(QIODevice::WriteOnly) ||
            file.write(content) < 0 || ::chmod(path, mode) != 0 || ::chown(path, owner, 0) != 0)
            qFatal("no file");
        file.close();
        qputenv("XDG_CONFIG_DIRS", "relative:/nowhere:" + m_xdg->path().toUtf8());
        return ManagedSettings::read(HostSystem::linuxDesktop(m_xdg->path()));
    }

  private Q_SLOTS:

    void init() {
        if (::geteuid() != 0)
            QSKIP("only root can be the administrator");
    }

    void valuesAreChecked() {
        const QString no = u"Vorgabe der Verwaltung wird nicht verwendet: "_s;
        const std::pair<const char*, QString> cases[] = {
            {"Updates=false\nServer=https://a.example/", u"Server=https://a.example|Updates=false"_s},
            {"Server=http://127.0.0.1:8080\nTerminal=kitty",
             u"Server=http://127.0.0.1:8080|Terminal=kitty"_s},
            {"Server=http://a.example", u"Serveradresse http://a.example wird nicht verwendet"_s},
            {"Server=https://me:secret@a.example", u"Serveradresse a.example wird nicht verwendet"_s},
            {"Editor=vscode\nTerminal=own", no + u"Terminal|Editor="_s},
            {"Editor=phpstorm, zed\nUpdates=ja", no + u"Editor|"_s + no + u"Updates"_s},
            {"Terminal=cmd\nTerminalCommand=foot", no + u"Terminal|"_s + no + u"TerminalCommand"_s},
            {"Servr=https://a.example", no + u"Servr"_s}};
        for (const auto& [content, expected] : cases) {
            const ManagedSettings settings = read(content);
            QStringList lines = settings.problems;
            for (auto each = settings.values.begin(); each != settings.values.end(); ++each)
                lines.append(each.key() + u'=' + each->toString());
            QCOMPARE(lines.join(u'|').section(u": sie"_s, 0, 0).section(u": erl"_s, 0, 0), expected);
        }
    }

    void onlyRootsFileCounts() {
        const QString folder = u"/harvellon.com"_s;
        // The last one is like /tmp, where each can only remove what is his own.
        const std::tuple<QString, mode_t, uid_t, bool> cases[] = {
            {m_name, 0644, 0, true},  {m_name, 0664, 0, false}, {m_name, 0646, 0, false},
            {m_name, 0644, 9, false}, {folder, 0777, 0, false}, {QString(), 0755, 9, false},
            {folder, 01777, 0, true}};
        for (const auto& [place, mode, owner, counts] : cases) {
            const ManagedSettings settings = read("Updates=false", place, mode, owner);
            QCOMPARE(settings.allowsUpdates(), !counts);
            QCOMPARE(settings.problems.size(), counts ? 0 : 1);
            const QTemporaryDir other;
            QVERIFY(QFile::link(m_xdg->path() + folder, other.path() + folder));
            qputenv("XDG_CONFIG_DIRS", other.path().toUtf8());
            QCOMPARE(ManagedSettings::read(HostSystem()).allowsUpdates(), !counts);
        }
    }

    void theUserCannotChangeIt() {
        const QVariantMap fixed =
            read("Server=https://firma.example\nUpdates=false\nGlobalHotkeyEnabled=false\n"
                 "StartsAtLogin=true\nEditor=own\nEditorCommand=ed\nTerminal=xterm")
                .values;
        m_desktop = std::make_unique<DesktopFixture>(m_platform->server(), QString(), fixed);
        AppState& state = *m_desktop->state;
        ProgramSettings& programs = *state.programs();
        QTRY_VERIFY(state.startsAtLogin());
        m_desktop->settings->show(state);
        QWindow* const window = m_desktop->settings->window();
        window->resize(520, 900);
        const QString note = u"Von der Verwaltung festgelegt"_s, field = u"Editor: eigener Befehl"_s;
        for (const QString& name :
             {u"F19 oeffnet Harvellon Connect"_s, u"Beim Anmelden starten"_s, u"Editor"_s, field}) {
            QAccessibleInterface* const control = heard::find(window, name);
            QVERIFY2(control && !control->object()->property("enabled").toBool(), qPrintable(name));
            QCOMPARE(control->text(QAccessible::Description), note); // Qt tells nobody that it is disabled
            QTest::mouseClick(window, Qt::LeftButton, {}, window->mapFromGlobal(control->rect().center()));
            heard::press(control);
            control->setText(QAccessible::Value, u"other"_s);
        }
        QTest::qWait(100);
        QVERIFY(heard::names(window, QAccessible::ListItem).isEmpty()); // no list is open
        QCOMPARE(heard::find(window, field)->text(QAccessible::Value), u"ed"_s);
        QVERIFY(heard::find(window, note + u": Server https://firma.example, keine Suche nach Updates"_s));
        state.setGlobalHotkeyEnabled(true);
        state.setStartsAtLogin(false);
        programs.setEditor(u"zed"_s);
        programs.openWith(u"www.beispiel.de"_s, u"zed"_s);
        Preferences(m_desktop->host.preferencesFile).set(u"GlobalHotkeyEnabled"_s, true);
        QVERIFY(!state.globalHotkeyEnabled() && state.startsAtLogin());
        QCOMPARE(m_desktop->preferences->boolean(u"GlobalHotkeyEnabled"_s), false);
        QCOMPARE(programs.choices().editorOf(u"www.beispiel.de"_s), u"own"_s);
    }
};

int main(int argc, char* argv[]) {
    return runOnDesktop<TestManaged>(argc, argv);
}

#include "tst_managed.moc"
