#include "record/record.h"
#include "record/remote.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using record::Event;
using record::EventFilter;
using record::Record;
namespace remote = record::remote;

// The team's record against a throwaway PostgreSQL server that the test fixture started
// (VEXAGRID_TEST_POSTGRES: its folder, with server.env). Each test keeps to modules of its
// own, so they share the server.
class tst_remote : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void twoLaptops();
    void samePushTwice();
    void serverStoppedMidPush_data();
    void serverStoppedMidPush();
    void installersRole();
    void refused_data();
    void refused();
    void newerServer();

private:
    QString server(const char* key) const { return m_server.value(QLatin1String(key)); }
    QString tcpUrl(const QString& user = QStringLiteral("vexagrid")) const;
    QString socketUrl(const QString& user) const;
    Record openRecord(const QString& name, const QString& host);
    // A statement as the server's superuser; its error, "" when it succeeded.
    QString asAdmin(const QString& sql, const QString& user = QStringLiteral("postgres"));
    qint64 serverCount(const QString& moduleId);

    QMap<QString, QString> m_server;
    QTemporaryDir m_dir;
};

namespace {

QString cli()
{
    return qEnvironmentVariable("VEXAGRID_TEST_BIN_DIR") + QStringLiteral("/vexagrid-cli");
}

struct Run
{
    int exit = -1;
    QByteArray out;
    QByteArray err;
};

Run runCli(const QStringList& arguments, const QMap<QString, QString>& environment)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (auto it = environment.cbegin(); it != environment.cend(); ++it)
        env.insert(it.key(), it.value());
    process.setProcessEnvironment(env);
    process.start(cli(), arguments);
    process.waitForFinished(60000);
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// Settled events of one module, made on `host`, through the record's own API.
QList<Event> eventsOf(const QString& moduleId, const QString& host, int count)
{
    QList<Event> events;
    for (int i = 0; i < count; ++i) {
        Event event;
        event.id = record::newId();
        event.runId = event.id;
        event.operation = record::Operation::ReadOut;
        event.state = record::State::Finished;
        event.port = QStringLiteral("COM3");
        event.moduleId = moduleId;
        event.host = host;
        event.operatorName = QStringLiteral("szerelo");
        event.programVersion = QStringLiteral("1.0");
        event.startedAt = QDateTime::currentDateTimeUtc().addSecs(-count + i);
        event.finishedAt = event.startedAt.addMSecs(500);
        event.message = QStringLiteral("%1 #%2").arg(host).arg(i);
        events << event;
    }
    // What the way to the server must carry as it is: quotes, backslashes, braces, a word
    // that means nothing in SQL, letters beyond ASCII.
    if (!events.isEmpty())
        events.first().message = QStringLiteral("\"idéző\" \\ {NULL}, õ");
    return events;
}

// A configuration file's bytes, different for each `n`.
QByteArray configurationNumbered(const QString& n)
{
    QStringList lines(172, QStringLiteral("0"));
    lines[4] = QStringLiteral("Szivattyú ") + n;
    return record::configurationContent(lines);
}

void nameConfiguration(QList<Event>& events, const QByteArray& content)
{
    for (Event& event : events)
        event.configurationHash = record::configurationHash(content);
}

qint64 localCount(Record& record, const QString& moduleId)
{
    EventFilter filter;
    filter.moduleId = moduleId;
    return record.count(filter).valueOr(-1);
}

} // namespace

void tst_remote::initTestCase()
{
    const QString folder = qEnvironmentVariable("VEXAGRID_TEST_POSTGRES");
    QFile env(folder + QStringLiteral("/server.env"));
    QVERIFY2(env.open(QIODevice::ReadOnly), "the PostgreSQL fixture did not start a server");
    for (const QByteArray& line : env.readAll().split('\n')) {
        if (line.contains('='))
            m_server.insert(QString::fromUtf8(line.left(line.indexOf('='))),
                            QString::fromUtf8(line.mid(line.indexOf('=') + 1)));
    }
    qputenv("PGPASSFILE", QFile::encodeName(server("passfile")));
    // A certificate that is not the server's root: a root the server cannot prove itself to.
    QCOMPARE(QProcess::execute(
                 QStringLiteral("openssl"),
                 {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                  QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                  QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                  QStringLiteral("-subj"), QStringLiteral("/CN=localhost"),
                  QStringLiteral("-keyout"), m_dir.filePath(QStringLiteral("other.key")),
                  QStringLiteral("-out"), m_dir.filePath(QStringLiteral("other.crt"))}),
             0);
    qunsetenv("PGPASSWORD");
    // Made as a user would, twice: the second finds it made.
    for (int i = 0; i < 2; ++i) {
        const Run made =
            runCli({QStringLiteral("history"), QStringLiteral("init-remote"), tcpUrl()},
                   {{QStringLiteral("PGPASSFILE"), server("passfile")}});
        QVERIFY2(made.exit == 0, made.err.constData());
        QVERIFY(made.out.contains("A közös előzmények készen állnak"));
    }
}

QString tst_remote::tcpUrl(const QString& user) const
{
    return QStringLiteral("postgresql://%1@127.0.0.1:%2/vexagrid").arg(user, server("port"));
}

QString tst_remote::socketUrl(const QString& user) const
{
    return QStringLiteral("postgresql://%1@/vexagrid?host=%2&port=%3")
        .arg(user, server("socket"), server("port"));
}

Record tst_remote::openRecord(const QString& name, const QString& host)
{
    Expected<Record> opened = Record::open(
        m_dir.filePath(name), {QStringLiteral("szerelo"), host, QStringLiteral("1.0")});
    if (!opened)
        qFatal("%s", qPrintable(opened.failure().message));
    return std::move(opened).value();
}

QString tst_remote::asAdmin(const QString& sql, const QString& user)
{
    QString error;
    const QString name = QStringLiteral("admin");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(server("socket"));
        db.setPort(server("port").toInt());
        db.setDatabaseName(QStringLiteral("vexagrid"));
        db.setUserName(user);
        if (!db.open())
            error = db.lastError().text();
        else if (QSqlQuery query(db); !query.exec(sql))
            error = query.lastError().nativeErrorCode() + u' ' + query.lastError().text();
    }
    QSqlDatabase::removeDatabase(name);
    return error;
}

qint64 tst_remote::serverCount(const QString& moduleId)
{
    qint64 count = -1;
    const QString name = QStringLiteral("count");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(server("socket"));
        db.setPort(server("port").toInt());
        db.setDatabaseName(QStringLiteral("vexagrid"));
        db.setUserName(QStringLiteral("postgres"));
        QSqlQuery query(db);
        if (db.open() && query.prepare(QStringLiteral("SELECT count(*) FROM vexagrid.events "
                                                      "WHERE module_id = ?"))) {
            query.addBindValue(moduleId);
            if (query.exec() && query.next())
                count = query.value(0).toLongLong();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return count;
}

// Two laptops work offline, then sync through one server: the server holds the union, each
// record the other's events, and the server stamped who sent them.
void tst_remote::twoLaptops()
{
    const QString first = record::newId();
    const QString second = record::newId();
    Record a = openRecord(QStringLiteral("a.sqlite"), QStringLiteral("laptop-a"));
    Record b = openRecord(QStringLiteral("b.sqlite"), QStringLiteral("laptop-b"));
    const QByteArray configuration = configurationNumbered(first);
    QList<Event> made = eventsOf(first, QStringLiteral("laptop-a"), 3);
    nameConfiguration(made, configuration);
    QVERIFY(a.insertSettled({configuration}, made, true).ok());
    QVERIFY(b.insertSettled({}, eventsOf(second, QStringLiteral("laptop-b"), 2), true).ok());
    QCOMPARE(a.unpushedCount().valueOr(-1), 3);

    const Expected<remote::Url> url = remote::parseUrl(tcpUrl());
    QVERIFY(url.ok());
    const Expected<remote::SyncReport> pushedA = remote::sync(a, *url);
    QVERIFY2(pushedA.ok(), qPrintable(pushedA.ok() ? QString() : pushedA.failure().message));
    QCOMPARE(pushedA->pushed, 3);
    QCOMPARE(pushedA->unsynced, 0);

    // The second laptop syncs as a user would, and reads what it did.
    const Run synced = runCli(
        {QStringLiteral("history"), QStringLiteral("sync"), QStringLiteral("--remote"), tcpUrl()},
        {{QStringLiteral("VEXAGRID_RECORD"), m_dir.filePath("b.sqlite")}});
    QVERIFY2(synced.exit == 0, synced.err.constData());
    QVERIFY2(synced.out.contains("feltöltve 2 esemény") &&
                 synced.out.contains("Szinkronizálatlan: 0"),
             synced.out.constData());
    QCOMPARE(localCount(b, first), 3);
    QCOMPARE(b.event(made.first().id)->message, made.first().message);
    QCOMPARE(b.configuration(record::configurationHash(configuration))->content, configuration);

    const Expected<remote::SyncReport> pulledA = remote::sync(a, *url);
    QVERIFY(pulledA.ok());
    QCOMPARE(pulledA->pushed, 0);
    QCOMPARE(localCount(a, second), 2);
    QCOMPARE(serverCount(first), 3);
    QCOMPARE(serverCount(second), 2);
    QCOMPARE(asAdmin(QStringLiteral("DO $$ BEGIN IF EXISTS (SELECT 1 FROM vexagrid.events WHERE "
                                    "arrived_by <> 'vexagrid' OR arrived_at > now()) THEN "
                                    "RAISE 'unstamped'; END IF; END $$")),
             QString());
}

// A record pushed twice (a copy of it, both unpushed) leaves one copy on the server.
void tst_remote::samePushTwice()
{
    const QString module = record::newId();
    {
        Record original = openRecord(QStringLiteral("twice.sqlite"), QStringLiteral("laptop-c"));
        QVERIFY(
            original.insertSettled({}, eventsOf(module, QStringLiteral("laptop-c"), 4), true).ok());
    }
    QVERIFY(QFile::copy(m_dir.filePath("twice.sqlite"), m_dir.filePath("twice-copy.sqlite")));
    const Expected<remote::Url> url = remote::parseUrl(tcpUrl());
    for (const char* name : {"twice.sqlite", "twice-copy.sqlite"}) {
        Record local = openRecord(QLatin1String(name), QStringLiteral("laptop-c"));
        const Expected<remote::SyncReport> synced = remote::sync(local, *url);
        QVERIFY(synced.ok());
        QCOMPARE(synced->pushed, 4);
        QCOMPARE(synced->pushedNew, qstrcmp(name, "twice.sqlite") == 0 ? 4 : 0);
        QCOMPARE(localCount(local, module), 4);
    }
    QCOMPARE(serverCount(module), 4);
}

void tst_remote::serverStoppedMidPush_data()
{
    QTest::addColumn<bool>("halt"); // the server stops; otherwise only the connection drops
    QTest::newRow("server stopped") << true;
    QTest::newRow("connection dropped") << false;
}

// Between two batches the server stops, or drops the connection: a dropped connection is
// made again once and the sync goes on; with the server gone, the batch that failed stays
// unpushed, nothing is lost, and the next sync completes.
void tst_remote::serverStoppedMidPush()
{
    QFETCH(bool, halt);
    const QString module = record::newId();
    Record local = openRecord(module + QStringLiteral(".sqlite"), QStringLiteral("laptop-d"));
    QVERIFY(local.insertSettled({}, eventsOf(module, QStringLiteral("laptop-d"), 25), true).ok());
    const Expected<remote::Url> url = remote::parseUrl(tcpUrl());
    const QString script = qEnvironmentVariable("VEXAGRID_TEST_SOURCE_DIR") +
                           QStringLiteral("/tools/throwaway-postgres.sh");
    const QString folder = qEnvironmentVariable("VEXAGRID_TEST_POSTGRES");

    remote::SyncOptions options;
    options.batch = 10;
    int batches = 0;
    options.afterBatch = [&](const remote::SyncReport&) {
        if (++batches != 1)
            return;
        if (halt)
            QCOMPARE(QProcess::execute(script, {QStringLiteral("halt"), folder}), 0);
        else
            QCOMPARE(
                asAdmin(QStringLiteral("DO $$ BEGIN IF (SELECT count(*) FROM (SELECT "
                                       "pg_terminate_backend(pid) AS gone FROM pg_stat_activity "
                                       "WHERE application_name = 'vexagrid') AS t WHERE gone) "
                                       "<> 1 THEN RAISE 'no connection dropped'; END IF; END $$")),
                QString());
    };
    const Expected<remote::SyncReport> first = remote::sync(local, *url, options);
    if (halt)
        QCOMPARE(QProcess::execute(script, {QStringLiteral("resume"), folder}), 0);
    if (!halt) {
        QVERIFY2(first.ok(), qPrintable(first.ok() ? QString() : first.failure().message));
        QCOMPARE(first->pushed, 25);
        QCOMPARE(serverCount(module), 25);
        return;
    }
    QVERIFY(!first.ok());
    QCOMPARE(first.failure().code, messages::Code::RemoteGone);
    QVERIFY(first.failure().message.contains(QStringLiteral("Semmi sem veszett el")));
    QCOMPARE(first.failure().details.value("pushed").toInt(), 10);
    QCOMPARE(local.unpushedCount().valueOr(-1), 15);
    QCOMPARE(serverCount(module), 10);

    const Expected<remote::SyncReport> completed = remote::sync(local, *url, options);
    QVERIFY2(completed.ok(), qPrintable(completed.ok() ? QString() : completed.failure().message));
    QCOMPARE(completed->pushed, 15);
    QCOMPARE(completed->unsynced, 0);
    QCOMPARE(serverCount(module), 25);
}

// The installers' role may insert and select, never change or delete nor stamp an arrival;
// the program syncs with it all the same.
void tst_remote::installersRole()
{
    QCOMPARE(asAdmin(QStringLiteral("DROP ROLE IF EXISTS installer; CREATE ROLE installer LOGIN")),
             QString());
    for (const QString& grant : remote::installerGrants(QStringLiteral("installer")))
        QCOMPARE(asAdmin(grant), QString());

    const QString module = record::newId();
    Record local = openRecord(QStringLiteral("installer.sqlite"), QStringLiteral("laptop-e"));
    QVERIFY(local.insertSettled({}, eventsOf(module, QStringLiteral("laptop-e"), 2), true).ok());
    const Expected<remote::Url> url = remote::parseUrl(socketUrl(QStringLiteral("installer")));
    QVERIFY(url.ok());
    for (int i = 0; i < 2; ++i) {
        const Expected<remote::SyncReport> synced = remote::sync(local, *url);
        QVERIFY2(synced.ok(), qPrintable(synced.ok() ? QString() : synced.failure().message));
        QCOMPARE(synced->unsynced, 0);
    }
    QCOMPARE(serverCount(module), 2);

    // A role that may only read: the batch is refused whole and waits, and the sync says why.
    QCOMPARE(asAdmin(QStringLiteral("DROP ROLE IF EXISTS reader; CREATE ROLE reader LOGIN; "
                                    "GRANT USAGE ON SCHEMA vexagrid TO reader; GRANT SELECT ON "
                                    "ALL TABLES IN SCHEMA vexagrid TO reader")),
             QString());
    const QString unread = record::newId();
    QVERIFY(local.insertSettled({}, eventsOf(unread, QStringLiteral("laptop-e"), 3), true).ok());
    const Expected<remote::SyncReport> refused =
        remote::sync(local, *remote::parseUrl(socketUrl(QStringLiteral("reader"))));
    QVERIFY(!refused.ok());
    QCOMPARE(refused.failure().code, messages::Code::RemoteFailed);
    QVERIFY(refused.failure().message.contains(QStringLiteral("nincs hozzá jogosultsága")));
    QCOMPARE(local.unpushedCount().valueOr(-1), 3);
    QCOMPARE(serverCount(unread), 0);

    const QString installer = QStringLiteral("installer");
    const QString changes[] = {
        QStringLiteral("UPDATE vexagrid.events SET message = 'x' WHERE module_id = '%1'")
            .arg(module),
        QStringLiteral("DELETE FROM vexagrid.events WHERE module_id = '%1'").arg(module),
        QStringLiteral("DELETE FROM vexagrid.configurations"),
        QStringLiteral("UPDATE vexagrid.meta SET value = '9'"),
        QStringLiteral("INSERT INTO vexagrid.configurations (hash, content, name, arrived_by) "
                       "VALUES ('x', 'x', 'x', 'someone')"),
    };
    for (const QString& change : changes) {
        const QString error = asAdmin(change, installer);
        QVERIFY2(error.startsWith(QLatin1String("42501")), qPrintable(change + u' ' + error));
    }
    QCOMPARE(serverCount(module), 2);
}

void tst_remote::refused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("password"); // PGPASSWORD, with no password file
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("says");

    const QString port = server("port");
    const QString sync = QStringLiteral("history sync");
    auto args = [](const QString& command, const QString& url) {
        return command.split(u' ') << QStringLiteral("--remote") << url << QStringLiteral("--json");
    };
    QTest::newRow("password") << args(sync, tcpUrl()) << "Hibas-Jelszo-42"
                              << "remote-password"
                              << "hibás jelszó a(z) vexagrid felhasználóhoz";
    QTest::newRow("no password") << args(sync, tcpUrl()) << ""
                                 << "remote-password"
                                 << "nincs jelszó a(z) vexagrid felhasználóhoz";
    QTest::newRow("password in the URL")
        << args(sync, QStringLiteral("postgresql://vexagrid:Hibas-Jelszo-42@127.0.0.1:%1/vexagrid")
                          .arg(port))
        << ""
        << "remote-url"
        << "a jelszó nem állhat a címben";
    QTest::newRow("user") << args(sync, socketUrl(QStringLiteral("senki"))) << ""
                          << "remote-user"
                          << "nincs senki nevű felhasználó";
    QTest::newRow("database")
        << args(sync, QStringLiteral("postgresql://vexagrid@127.0.0.1:%1/nincs").arg(port))
        << m_server.value("password") << "remote-database"
        << "nincs nincs nevű adatbázis";
    QTest::newRow("host") << args(sync,
                                  QStringLiteral("postgresql://vexagrid@127.0.0.1:1/vexagrid"))
                          << ""
                          << "remote-host"
                          << "127.0.0.1:1 címen nem fogad kapcsolatot";
    QTest::newRow("tls") << args(sync, tcpUrl() +
                                           QStringLiteral("?sslmode=verify-full&sslrootcert=") +
                                           m_dir.filePath(QStringLiteral("other.crt")))
                         << m_server.value("password") << "remote-tls"
                         << "tanúsítványa nem igazolható";
    QTest::newRow("verified tls")
        << args(sync, QStringLiteral("postgresql://vexagrid@localhost:%1/vexagrid?sslmode=verify-"
                                     "full&sslrootcert=%2")
                          .arg(port, server("rootcert")))
        << m_server.value("password") << ""
        << "Szinkronizálva";
    QTest::newRow("init by a role that may not")
        << args(QStringLiteral("history init-remote"), socketUrl(QStringLiteral("installer"))) << ""
        << "remote-failed"
        << "nincs hozzá jogosultsága";
}

// What went wrong is named in Hungarian, as `error` for scripts, exit 1, and the password is
// never printed.
void tst_remote::refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, password);
    QFETCH(QString, error);
    QFETCH(QString, says);
    QMap<QString, QString> environment = {
        {QStringLiteral("VEXAGRID_RECORD"), m_dir.filePath("refused.sqlite")},
        {QStringLiteral("PGPASSFILE"), QStringLiteral("/dev/null")}};
    if (!password.isEmpty())
        environment.insert(QStringLiteral("PGPASSWORD"), password);
    const Run run = runCli(arguments, environment);
    const QJsonObject line = QJsonDocument::fromJson(run.out.trimmed().split('\n').last()).object();
    QCOMPARE(run.exit, error.isEmpty() ? 0 : 1);
    QCOMPARE(line.value("error").toString(), error);
    QVERIFY2(line.value("message").toString().contains(says), run.out.constData());
    QVERIFY(!run.out.contains("Hibas-Jelszo-42") && !run.err.contains("Hibas-Jelszo-42"));
    QVERIFY(!run.out.contains(server("password").toUtf8()));
}

// A server whose tables a newer program made is refused, and left as it is.
void tst_remote::newerServer()
{
    QCOMPARE(asAdmin(QStringLiteral("UPDATE vexagrid.meta SET value = '7' WHERE key = 'version'")),
             QString());
    Record local = openRecord(QStringLiteral("newer.sqlite"), QStringLiteral("laptop-f"));
    const Expected<remote::SyncReport> synced = remote::sync(local, *remote::parseUrl(tcpUrl()));
    const Expected<void> made = remote::initRemote(*remote::parseUrl(tcpUrl()));
    QCOMPARE(asAdmin(QStringLiteral("UPDATE vexagrid.meta SET value = '1' WHERE key = 'version'")),
             QString());
    QVERIFY(!synced.ok() && !made.ok());
    QCOMPARE(synced.failure().code, messages::Code::RemoteTooNew);
    QCOMPARE(made.failure().code, messages::Code::RemoteTooNew);
    QVERIFY(synced.failure().message.contains(QStringLiteral("7. formátum")));
}

QTEST_GUILESS_MAIN(tst_remote)
#include "tst_remote.moc"
