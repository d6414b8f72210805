// The window and the team's server: the window syncs in the background after each exchange
// with a simulated module on COM3, and its status bar says how many events wait. The server
// is the throwaway PostgreSQL of the `postgres` fixture, reached through a gate on 127.0.0.1
// that the test opens, holds or closes, as a laptop finds its server up, slow or gone.
#include "app/windowsync.h"
#include "record/remote.h"
#include "tests/support/dialogdriver.h"
#include "tests/support/simfixture.h"
#include "tests/support/testmain.h"
#include "tests/support/windowfixture.h"
#include "ui_mainwindow.h"

#include <QDir>
#include <QLabel>
#include <QLocalSocket>
#include <QPointer>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

namespace {

// Only a failing test waits this long.
constexpr int kEventWaitMs = 30000;

// Where the window's connections to its server go: held unanswered, or passed through to the
// throwaway server's Unix socket. Closed, the port refuses them.
class Gate : public QObject
{
public:
    enum class Mode { Hold, PassThrough };

    Gate(const QString& serverSocket, QStringList& log) : m_serverSocket(serverSocket), m_log(log)
    {
        connect(&m_listener, &QTcpServer::newConnection, this, &Gate::take);
    }
    bool open(quint16 port = 0) { return m_listener.listen(QHostAddress::LocalHost, port); }
    void close() { m_listener.close(); }
    quint16 port() const { return m_listener.serverPort(); }

    Mode mode = Mode::Hold;
    QList<QPointer<QTcpSocket>> held;

private:
    void take()
    {
        while (QTcpSocket* client = m_listener.nextPendingConnection()) {
            m_log << QStringLiteral("connected");
            client->setParent(this);
            if (mode == Mode::Hold)
                held << client;
            else
                passThrough(client);
        }
    }
    void passThrough(QTcpSocket* client)
    {
        auto* server = new QLocalSocket(client);
        connect(server, &QLocalSocket::connected, client, [client, server] {
            server->write(client->readAll());
            connect(client, &QTcpSocket::readyRead, server,
                    [client, server] { server->write(client->readAll()); });
        });
        connect(server, &QLocalSocket::readyRead, client,
                [client, server] { client->write(server->readAll()); });
        connect(client, &QTcpSocket::disconnected, server, &QLocalSocket::disconnectFromServer);
        connect(server, &QLocalSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
        server->connectToServer(m_serverSocket);
    }

    QTcpServer m_listener;
    QString m_serverSocket;
    QStringList& m_log;
};

} // namespace

class TestWindowSync : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void noSyncCanRun_data();
    void noSyncCanRun();
    void syncsInTheBackground();

private:
    // The status query, which stores one event.
    void exchange();
    QLabel* label() const { return window->statusBar()->findChild<QLabel*>("unsyncedLabel"); }
    // How many of the window's events the server holds: they alone carry this test's operator.
    qint64 onServer();

    QMap<QString, QString> server;
    SimFixture* sim = nullptr;
    MainWindow* window = nullptr;
    std::optional<QTemporaryDir> recordFolder;
};

void TestWindowSync::initTestCase()
{
    QFile env(qEnvironmentVariable("VEXAGRID_TEST_POSTGRES") + "/server.env");
    QVERIFY2(env.open(QIODevice::ReadOnly), "the PostgreSQL fixture did not start a server");
    for (const QByteArray& line : env.readAll().split('\n')) {
        if (line.contains('='))
            server.insert(line.left(line.indexOf('=')), line.mid(line.indexOf('=') + 1));
    }
    const QString owner = QStringLiteral("postgresql://vexagrid@/vexagrid?host=%1&port=%2")
                              .arg(server["socket"], server["port"]);
    const Expected<void> made = record::remote::initRemote(*record::remote::parseUrl(owner));
    QVERIFY2(made.ok(), made.ok() ? "" : qPrintable(made.failure().message));
}

void TestWindowSync::init()
{
    // A record of each test's own: the label counts its events.
    recordFolder.emplace();
    qputenv("VEXAGRID_RECORD", QFile::encodeName(recordFolder->filePath("record.sqlite")));
    qputenv("VEXAGRID_OPERATOR", "tst_windowsync " + QUuid::createUuid().toByteArray());
    sim = new SimFixture;
    QVERIFY(sim->isValid());
    QVERIFY(sim->start("COM3"));
}

void TestWindowSync::cleanup()
{
    delete window;
    window = nullptr;
    delete sim;
    sim = nullptr;
    qunsetenv("VEXAGRID_RECORD_REMOTE");
    recordFolder.reset();
}

void TestWindowSync::exchange()
{
    window->settings().port = "COM3";
    window->settings().deviceKind = 4;
    DialogDriver driver;
    window->form().allapot_gomb->click();
    QVERIFY2(driver.waitDone(), qPrintable(driver.problems()));
}

qint64 TestWindowSync::onServer()
{
    qint64 count = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "check");
        db.setHostName(server["socket"]);
        db.setPort(server["port"].toInt());
        db.setDatabaseName("vexagrid");
        db.setUserName("postgres");
        QSqlQuery query(db);
        if (db.open() &&
            query.prepare("SELECT count(*) FROM vexagrid.events WHERE operator_name = ?")) {
            query.addBindValue(qEnvironmentVariable("VEXAGRID_OPERATOR"));
            if (query.exec() && query.next())
                count = query.value(0).toLongLong();
        }
    }
    QSqlDatabase::removeDatabase("check");
    return count;
}

void TestWindowSync::noSyncCanRun_data()
{
    QTest::addColumn<QString>("remote");
    QTest::addColumn<QString>("tooltip"); // of the label after one exchange; none: no label

    // No server: no label, no sync, and start-up leaves the record unopened.
    QTest::newRow("no server") << ""
                               << "";
    // A URL that cannot be used: the event waits, and the password is never shown.
    QTest::newRow("a password in the URL")
        << "postgresql://szerelo:Titok-42@db.example/vexagrid"
        << "Hibás a közös előzmények címe (postgresql://szerelo:***@db.example/vexagrid): a "
           "jelszó nem állhat a címben (a PGPASSWORD változó vagy a jelszófájl adja). Alakja: "
           "postgresql://felhasználó@gép[:port]/adatbázis[?sslmode=…]";
}

void TestWindowSync::noSyncCanRun()
{
    QFETCH(QString, remote);
    QFETCH(QString, tooltip);
    qputenv("VEXAGRID_RECORD_REMOTE", remote.toUtf8());
    window = fixture::connectedWindow();
    if (tooltip.isEmpty()) {
        QVERIFY(!label());
        QVERIFY(!QFile::exists(record::locationFromEnvironment().path));
    }
    exchange();
    QVERIFY(QFile::exists(record::locationFromEnvironment().path));
    if (tooltip.isEmpty()) {
        QVERIFY(!label());
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(label()->isVisible(), kEventWaitMs);
    QCOMPARE(label()->text(), "Szinkronizálatlan: 1");
    QCOMPARE(label()->toolTip(), tooltip);
}

// The server slow, then gone: the GUI thread goes on while a sync waits, the syncs asked for
// meanwhile run once after it, and the label counts what waits. Then the server up: the next
// exchange's sync empties the label. Then closing the window during a sync returns.
void TestWindowSync::syncsInTheBackground()
{
    QStringList log; // the gate's connections and the syncs' ends, in their order
    Gate gate(server["socket"] + "/.s.PGSQL." + server["port"], log);
    QVERIFY(gate.open());
    const quint16 port = gate.port();
    const QString url =
        QStringLiteral("postgresql://vexagrid@127.0.0.1:%1/vexagrid?sslmode=disable").arg(port);
    qputenv("VEXAGRID_RECORD_REMOTE", url.toUtf8());
    window = fixture::connectedWindow();
    QVERIFY(label());
    QVERIFY(label()->isHidden());
    connect(window->findChild<WindowSync*>(), &WindowSync::ended, this, [&log] { log << "ended"; });

    // The start-up sync waits on the gate; two exchanges meanwhile, and the GUI thread's timer
    // goes on ticking.
    QTRY_COMPARE_WITH_TIMEOUT(log, QStringList{"connected"}, kEventWaitMs);
    exchange();
    exchange();
    int ticks = 0;
    QTimer clock;
    connect(&clock, &QTimer::timeout, this, [&ticks] { ++ticks; });
    clock.start(10);
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 3, kEventWaitMs);
    QVERIFY(!log.contains("ended"));
    QVERIFY(label()->isHidden());

    // The server goes: the held sync fails, and the one asked for meanwhile is refused.
    gate.close();
    for (const QPointer<QTcpSocket>& socket : std::as_const(gate.held))
        socket->abort();
    QTRY_COMPARE_WITH_TIMEOUT(log.count("ended"), 2, kEventWaitMs);
    QVERIFY2(!log.join(' ').contains("connected connected"), qPrintable(log.join(' ')));
    QCOMPARE(label()->text(), "Szinkronizálatlan: 2");
    QVERIFY(label()->isVisible());
    QCOMPARE(label()->toolTip(),
             QStringLiteral("A közös előzmények szervere (%1) nem érhető el: a(z) 127.0.0.1:%2 "
                            "címen nem fogad kapcsolatot PostgreSQL-szerver.")
                 .arg(url)
                 .arg(port));
    QVERIFY(QDir().mkpath("screenshots"));
    QVERIFY(window->statusBar()->grab().save("screenshots/unsynced.png"));

    // The server is back: the next exchange's sync takes all three, the label goes.
    gate.mode = Gate::Mode::PassThrough;
    QVERIFY(gate.open(port));
    exchange();
    QTRY_COMPARE_WITH_TIMEOUT(log.count("ended"), 3, kEventWaitMs);
    QVERIFY(label()->isHidden());
    QCOMPARE(onServer(), 3);

    // Closed while a sync waits on a silent server: the window goes, and so does the sync's
    // connection.
    gate.mode = Gate::Mode::Hold;
    gate.held.clear();
    exchange();
    QTRY_COMPARE_WITH_TIMEOUT(gate.held.size(), 1, kEventWaitMs);
    delete window;
    window = nullptr;
    QTRY_COMPARE_WITH_TIMEOUT(gate.held.first()->state(), QAbstractSocket::UnconnectedState,
                              kEventWaitMs);
}

VEXAGRID_TEST_MAIN(TestWindowSync)
#include "tst_windowsync.moc"
