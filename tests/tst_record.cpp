#include "record/bundle.h"
#include "record/record.h"
#include "record/remote.h"

#include <QBuffer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

using record::Event;
using record::EventFilter;
using record::Operation;
using record::Record;
using record::State;

class tst_record : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void location_data();
    void location();
    void madeUserOnly();
    void startedIsDurable();
    void abandonedMarkedInterrupted_data();
    void abandonedMarkedInterrupted();
    void concurrentWriters_data();
    void concurrentWriters();
    void refusedUntouched_data();
    void refusedUntouched();
    void configurationStoredOnce();
    void filters_data();
    void filters();
    void lookups();
    void modules();
    void prune_data();
    void prune();
    void bundleTwice();
    void bundleRefusedWhole_data();
    void bundleRefusedWhole();
    void remoteUrl_data();
    void remoteUrl();

private:
    QString recordPath() const { return m_dir->filePath(QStringLiteral("record.sqlite")); }
    Record openRecord(const QString& path = {});
    void buildHistory(Record& record);
    int buildDays(Record& record);

    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

// A configuration whose name (m_nev, line 5) and one telephone number differ by `n`.
QStringList configurationNumbered(int n, const QString& name = {})
{
    QStringList lines(172, QStringLiteral("0"));
    lines[3] = QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
    lines[4] = name.isEmpty() ? QStringLiteral("Modul %1").arg(n) : name;
    lines[60] = QStringLiteral("3630%1").arg(1000000 + n);
    return lines;
}

QString idNumbered(const char* prefix, int n)
{
    return QStringLiteral("%1-0000-4000-8000-%2")
        .arg(QLatin1String(prefix))
        .arg(n, 12, 10, QLatin1Char('0'));
}

QDateTime at(int minute)
{
    return QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC).addSecs(60 * minute);
}

// One query on the file itself, beside the record's own connections.
QVariant rawValue(const QString& path, const QString& sql)
{
    QVariant answer;
    const QString name = QStringLiteral("raw");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(sql) && query.next())
                answer = query.value(0);
        }
    }
    QSqlDatabase::removeDatabase(name);
    return answer;
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList labelsOf(const QList<Event>& events)
{
    QStringList labels;
    for (const Event& event : events)
        labels.append(event.message);
    return labels;
}

} // namespace

void tst_record::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

Record tst_record::openRecord(const QString& path)
{
    record::Identity identity{QStringLiteral("anna"), QStringLiteral("laptop1"),
                              QStringLiteral("1.03")};
    Expected<Record> opened = Record::open(path.isEmpty() ? recordPath() : path, identity);
    if (!opened)
        qFatal("%s", qPrintable(opened.failure().message));
    return std::move(opened).value();
}

void tst_record::location_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<bool>("off");
    QTest::addColumn<QString>("endsWith");

    QTest::newRow("unset: the user's data folder")
        << QByteArray() << false << QStringLiteral("/vexagrid/record.sqlite");
    QTest::newRow("off") << QByteArray("off") << true << QString();
    QTest::newRow("a file, made absolute")
        << QByteArray("masik.sqlite") << false << QDir::currentPath() + "/masik.sqlite";
}

void tst_record::location()
{
    QFETCH(QByteArray, variable);
    QFETCH(bool, off);
    QFETCH(QString, endsWith);

    if (variable.isNull())
        qunsetenv("VEXAGRID_RECORD");
    else
        qputenv("VEXAGRID_RECORD", variable);
    const record::Location location = record::locationFromEnvironment();
    qunsetenv("VEXAGRID_RECORD");
    QCOMPARE(location.isOff(), off);
    QVERIFY2(location.path.endsWith(endsWith), qPrintable(location.path));
    QVERIFY(off || QFileInfo(location.path).isAbsolute());
}

void tst_record::madeUserOnly()
{
    const QString path = m_dir->filePath(QStringLiteral("uj/mappa/record.sqlite"));
    Record made = openRecord(path);
    QVERIFY(made.probe().ok());
#ifdef Q_OS_UNIX
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    QCOMPARE(QFile::permissions(path) & others, QFileDevice::Permissions());
    QCOMPARE(QFile::permissions(QFileInfo(path).absolutePath()) & others,
             QFileDevice::Permissions());
#endif
    // Where no folder can be made, nothing can be recorded.
    const QString blocked = m_dir->filePath(QStringLiteral("uj/mappa/record.sqlite/x.sqlite"));
    const Expected<Record> refused = Record::open(blocked);
    QVERIFY(!refused);
    QCOMPARE(refused.failure().code, messages::Code::RecordUnwritable);
    QVERIFY(refused.failure().message.startsWith("Az előzmények nem írhatók"));
}

void tst_record::startedIsDurable()
{
    Record writer = openRecord();
    Event write;
    write.operation = Operation::Write;
    write.runId = record::newId();
    write.port = QStringLiteral("COM3");
    write.moduleId = QStringLiteral("0101");
    write.configuration = configurationNumbered(1);
    QVERIFY(writer.start(write).ok());

    // Another program opening the record meanwhile sees it started, and leaves it so: its
    // owner is alive.
    Record other = openRecord();
    Expected<Event> seen = other.event(write.id);
    QVERIFY(seen.ok());
    QCOMPARE(seen->state, State::Started);
    QCOMPARE(seen->configurationHash,
             record::configurationHash(record::configurationContent(write.configuration)));
    QCOMPARE(seen->operatorName, QStringLiteral("anna"));

    write.setOutcome(messages::Code::None, QStringLiteral("Sikeres betöltés."));
    QVERIFY(writer.finish(write).ok());
    seen = other.event(write.id.left(8));
    QVERIFY(seen.ok());
    QCOMPARE(seen->state, State::Finished);
    QCOMPARE(seen->message, QStringLiteral("Sikeres betöltés."));
    QVERIFY(seen->finishedAt >= seen->startedAt);
    // Finished is final.
    QVERIFY(!writer.finish(write).ok());

    // Writes started and finished together: a batch with the finished one in it is refused
    // whole, and the other write stays started until its own finish.
    Event second = write;
    second.port = QStringLiteral("COM4");
    second.finishedAt = QDateTime();
    QList<Event> batch{second, second};
    QVERIFY(writer.start(batch).ok());
    QVERIFY(batch[0].id != batch[1].id);
    QList<Event> late{batch[0]};
    QVERIFY(writer.finish(late).ok());
    QList<Event> mixed{batch[0], batch[1]};
    QVERIFY(!writer.finish(mixed).ok());
    QCOMPARE(other.event(batch[1].id)->state, State::Started);
    QList<Event> last{batch[1]};
    QVERIFY(writer.finish(last).ok());
    QCOMPARE(other.event(batch[1].id)->state, State::Finished);
}

void tst_record::abandonedMarkedInterrupted_data()
{
    QTest::addColumn<bool>("killed");

    QTest::newRow("closed without finishing") << false;
    // A killed program leaves its lock file, naming a process that no longer runs.
    QTest::newRow("killed") << true;
}

void tst_record::abandonedMarkedInterrupted()
{
    QFETCH(bool, killed);

    Event write;
    write.operation = Operation::Write;
    write.moduleId = QStringLiteral("0101");
    {
        Record dying = openRecord();
        QVERIFY(dying.start(write).ok());
    }
    const QString lock =
        recordPath() + "-owners/" + rawValue(recordPath(), "SELECT owner FROM running").toString();
    if (killed) {
#ifdef Q_OS_WIN
        QSKIP("Under wine a lock file naming a process that does not exist is not taken for "
              "stale; the killed program is proved on Linux");
#endif
        QFile file(lock);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("999999999\ntst_record\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    }
    Record next = openRecord();
    QVERIFY(!QFileInfo::exists(lock));
    Expected<Event> seen = next.event(write.id);
    QVERIFY(seen.ok());
    QCOMPARE(seen->state, State::Interrupted);
    QCOMPARE(seen->outcome, QStringLiteral("abandoned"));
    QCOMPARE(rawValue(recordPath(), "PRAGMA integrity_check").toString(), QStringLiteral("ok"));
    // The interrupted event is never finished after all.
    write.setOutcome(messages::Code::None, QString());
    const Expected<void> late = next.finish(write);
    QVERIFY(!late);
    QCOMPARE(late.failure().code, messages::Code::RecordUnwritable);
    QCOMPARE(next.event(write.id)->state, State::Interrupted);
}

void tst_record::concurrentWriters_data()
{
    QTest::addColumn<bool>("made");
    QTest::newRow("an existing record") << true;
    // Every thread finds no file: one makes it, the others must wait for its tables.
    QTest::newRow("a new record") << false;
}

void tst_record::concurrentWriters()
{
    QFETCH(bool, made);
    if (made)
        openRecord();
    constexpr int kThreads = 8;
    constexpr int kEvents = 25;
    std::vector<std::thread> threads;
    QList<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            Expected<Record> opened = Record::open(recordPath());
            if (!opened) {
                qWarning("%s", qPrintable(opened.failure().message));
                failures[t] = kEvents;
                return;
            }
            for (int i = 0; i < kEvents; ++i) {
                Event event;
                event.operation = Operation::Write;
                event.moduleId = QString::number(1000 + t);
                event.configuration = configurationNumbered(t * 100 + i % 3);
                const bool stored = opened->start(event).ok() && opened->finish(event).ok();
                failures[t] += stored ? 0 : 1;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    QCOMPARE(failures, QList<int>(kThreads, 0));
    Record record = openRecord();
    QCOMPARE(*record.count({}), qint64(kThreads * kEvents));
    EventFilter failed;
    failed.failedOnly = true;
    QCOMPARE(*record.count(failed), qint64(0));
    QCOMPARE(record.modules()->size(), kThreads);
    QCOMPARE(rawValue(recordPath(), "SELECT count(*) FROM configurations").toInt(), kThreads * 3);
    QCOMPARE(rawValue(recordPath(), "PRAGMA integrity_check").toString(), QStringLiteral("ok"));
}

void tst_record::refusedUntouched_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<messages::Code>("code");

    QTest::newRow("text") << "text" << messages::Code::NotARecord;
    QTest::newRow("another program's SQLite file") << "sqlite" << messages::Code::NotARecord;
    QTest::newRow("a newer record") << "newer" << messages::Code::RecordTooNew;
    QTest::newRow("a folder") << "folder" << messages::Code::NotARecord;
}

void tst_record::refusedUntouched()
{
    QFETCH(QString, kind);
    QFETCH(messages::Code, code);

    const QString path = recordPath();
    if (kind == "text") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("+\r\n36309888000\r\n").repeated(300));
    } else if (kind == "sqlite") {
        rawValue(path, "CREATE TABLE notes (text TEXT)");
    } else if (kind == "newer") {
        {
            Record made = openRecord();
        }
        rawValue(path, "PRAGMA user_version = 2");
        rawValue(path, "PRAGMA journal_mode = DELETE");
    } else {
        QVERIFY(QDir().mkdir(path));
    }
    const QStringList before = QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden);
    const QByteArray bytes = bytesOf(path);

    const Expected<Record> refused = Record::open(path);
    QVERIFY(!refused);
    QCOMPARE(refused.failure().code, code);
    QVERIFY2(refused.failure().message.contains("A fájl változatlan maradt."),
             qPrintable(refused.failure().message));
    QCOMPARE(bytesOf(path), bytes);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden), before);
}

void tst_record::configurationStoredOnce()
{
    Record record = openRecord();
    const QStringList lines = configurationNumbered(7);
    for (const Operation operation : {Operation::ReadOut, Operation::Backup, Operation::Verify}) {
        Event event;
        event.operation = operation;
        event.moduleId = QStringLiteral("0007");
        event.configuration = lines;
        QVERIFY(record.add(event).ok());
    }
    QCOMPARE(rawValue(recordPath(), "SELECT count(*) FROM configurations").toInt(), 1);
    const QList<Event> events = *record.events({});
    QCOMPARE(events.size(), 3);
    const Expected<record::StoredConfiguration> stored =
        record.configuration(events.first().configurationHash);
    QVERIFY(stored.ok());
    QCOMPARE(stored->lines(), lines);
    QCOMPARE(stored->name, QStringLiteral("Modul 7"));
}

// A morning at two modules: minute, label (kept in the message), operation, module, port,
// operator, outcome, configuration (0: none).
void tst_record::buildHistory(Record& record)
{
    struct Row
    {
        int minute;
        const char* label;
        Operation operation;
        const char* module;
        const char* port;
        const char* operatorName;
        const char* outcome;
        int configuration;
    };
    const Row rows[] = {
        {0, "read 1", Operation::ReadOut, "0101", "COM3", "anna", "", 1},
        {5, "write 1", Operation::Write, "0101", "COM3", "anna", "", 2},
        {6, "status 1", Operation::Status, "0101", "COM3", "anna", "", 0},
        {10, "failed write 2", Operation::Write, "0102", "COM4", "bela", "not-acknowledged", 3},
        {12, "read 2", Operation::ReadOut, "0102", "COM4", "bela", "", 4},
        {20, "no module", Operation::Identify, "", "COM5", "bela", "no-device", 0},
        {30, "restore 1", Operation::Restore, "0101", "COM3", "anna", "", 1},
    };
    QList<QByteArray> configurations;
    QList<Event> events;
    int n = 0;
    for (const Row& row : rows) {
        Event event;
        event.id = idNumbered(n < 2 ? "aaaaaa0f" : "bbbbbbbb", n);
        event.runId = idNumbered("cccccccc", n);
        ++n;
        event.operation = row.operation;
        event.state = State::Finished;
        event.moduleId = QLatin1String(row.module);
        event.port = QLatin1String(row.port);
        event.operatorName = QLatin1String(row.operatorName);
        event.host = QStringLiteral("laptop1");
        event.outcome = QLatin1String(row.outcome);
        event.message = QLatin1String(row.label);
        event.startedAt = at(row.minute);
        event.finishedAt = at(row.minute).addSecs(20);
        if (row.configuration) {
            const QByteArray content = record::configurationContent(configurationNumbered(
                row.configuration, row.configuration == 4 ? "Kut" : QString()));
            configurations.append(content);
            event.configurationHash = record::configurationHash(content);
        }
        if (row.operation == Operation::Restore)
            event.sourceEvent = idNumbered("aaaaaa0f", 0);
        events.append(event);
    }
    const Expected<record::BundleCounts> stored =
        record.insertSettled(configurations, events, true);
    QVERIFY2(stored.ok(), qPrintable(stored.ok() ? QString() : stored.failure().message));
}

void tst_record::filters_data()
{
    QTest::addColumn<EventFilter>("filter");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<int>("total"); // without the limit

    auto filter = [](auto change) {
        EventFilter f;
        change(f);
        return f;
    };
    QTest::newRow("all, newest first")
        << EventFilter() << QStringList{"restore 1", "no module", "read 2", "failed write 2",
                                        "status 1",  "write 1",   "read 1"}
        << 7;
    QTest::newRow("module") << filter([](EventFilter& f) { f.moduleId = "0102"; })
                            << QStringList{"read 2", "failed write 2"} << 2;
    QTest::newRow("port") << filter([](EventFilter& f) { f.port = "COM5"; })
                          << QStringList{"no module"} << 1;
    QTest::newRow("operation") << filter([](EventFilter& f) { f.operation = Operation::Write; })
                               << QStringList{"failed write 2", "write 1"} << 2;
    QTest::newRow("failed") << filter([](EventFilter& f) { f.failedOnly = true; })
                            << QStringList{"no module", "failed write 2"} << 2;
    QTest::newRow("since, until") << filter([](EventFilter& f) {
        f.since = at(6);
        f.until = at(20);
    }) << QStringList{"read 2", "failed write 2", "status 1"}
                                  << 3;
    QTest::newRow("operator and module") << filter([](EventFilter& f) {
        f.operatorName = "anna";
        f.moduleId = "0101";
        f.limit = 2;
    }) << QStringList{"restore 1", "status 1"}
                                         << 4;
    QTest::newRow("host of nobody")
        << filter([](EventFilter& f) { f.host = "masik"; }) << QStringList() << 0;
}

void tst_record::filters()
{
    QFETCH(EventFilter, filter);
    QFETCH(QStringList, labels);
    QFETCH(int, total);

    Record record = openRecord();
    buildHistory(record);
    QCOMPARE(labelsOf(*record.events(filter)), labels);
    QCOMPARE(*record.count(filter), qint64(total));
}

void tst_record::lookups()
{
    Record record = openRecord();
    buildHistory(record);

    // By a unique prefix; an ambiguous one names its candidates.
    QCOMPARE(record.event("BBBBBBBB-0000-4000-8000-000000000003")->message,
             QStringLiteral("failed write 2"));
    const Expected<Event> ambiguous = record.event("aaaaaa0f");
    QCOMPARE(ambiguous.failure().code, messages::Code::AmbiguousEvent);
    QCOMPARE(ambiguous.failure().details.value("candidates").toArray().size(), 2);
    QCOMPARE(record.event("abcdef").failure().code, messages::Code::NoSuchEvent);
    QCOMPARE(record.event("aaaa").failure().code, messages::Code::Usage);

    // The module's configuration as it stood: at the write, just before it, and before all.
    const auto shown = [&](const QDateTime& time) {
        const auto event = *record.moduleConfigurationAt("0101", time);
        return event ? event->message : QString();
    };
    QCOMPARE(shown(at(5)), QStringLiteral("write 1"));
    QCOMPARE(shown(at(29)), QStringLiteral("write 1"));
    QCOMPARE(shown(at(4)), QStringLiteral("read 1"));
    QCOMPARE(shown(at(-1)), QString());

    // What a module held before an event: a failed write's configuration never counts.
    const Event restore = *record.event(idNumbered("bbbbbbbb", 6));
    QCOMPARE((*record.previousConfiguration(restore))->message, QStringLiteral("write 1"));
    const Event read2 = *record.event(idNumbered("bbbbbbbb", 4));
    QVERIFY(!record.previousConfiguration(read2)->has_value());
    const Event write1 = *record.event(idNumbered("aaaaaa0f", 1));
    const Event previous = **record.previousConfiguration(write1);
    QCOMPARE(previous.message, QStringLiteral("read 1"));
    QCOMPARE(record.configuration(previous.configurationHash)->lines(), configurationNumbered(1));
}

void tst_record::modules()
{
    Record record = openRecord();
    buildHistory(record);

    const QList<record::Module> modules = *record.modules();
    QCOMPARE(modules.size(), 2);
    const record::Module& first = modules.at(0);
    QCOMPARE(first.moduleId, QStringLiteral("0101"));
    QCOMPARE(first.name, QStringLiteral("Modul 1")); // restored to configuration 1
    QCOMPARE(first.lastSeenAt, at(30));
    QCOMPARE(first.lastPort, QStringLiteral("COM3"));
    QCOMPARE(first.lastOperator, QStringLiteral("anna"));
    QCOMPARE(first.configurationEventId, idNumbered("bbbbbbbb", 6));
    QCOMPARE(modules.at(1).name, QStringLiteral("Kut"));

    auto held = [&](const QString& text) {
        QStringList ids;
        const QList<record::Module> modules = *record.modulesHolding(text);
        for (const record::Module& module : modules)
            ids.append(module.moduleId);
        return ids;
    };
    // Configuration 2's number was 0101's once, but no longer is.
    QCOMPARE(held("36301000001"), QStringList{"0101"});
    QCOMPARE(held("36301000002"), QStringList());
    QCOMPARE(held("kUT"), QStringList{"0102"});
    QCOMPARE(held("0\r\n0"), QStringList());
}

// A module read on days 0..5, a status query on each day, a failed write on day 1, an
// interrupted write on day 0; each with a configuration of its own. Gives their number.
int tst_record::buildDays(Record& record)
{
    QList<QByteArray> configurations;
    QList<Event> events;
    auto add = [&](const QString& label, Operation operation, int day, int configuration,
                   State state = State::Finished, const char* outcome = "") {
        Event event;
        event.id = record::newId();
        event.runId = event.id;
        event.operation = operation;
        event.state = state;
        event.moduleId = QStringLiteral("0101");
        event.outcome = QLatin1String(outcome);
        event.message = label;
        event.startedAt = at(0).addDays(day).addSecs(operation == Operation::Status ? 60 : 0);
        event.finishedAt = event.startedAt.addSecs(10);
        if (configuration) {
            configurations.append(
                record::configurationContent(configurationNumbered(configuration)));
            event.configurationHash = record::configurationHash(configurations.last());
        }
        events.append(event);
    };
    add("interrupted", Operation::Write, 0, 20, State::Interrupted);
    add("failed write", Operation::Write, 1, 21, State::Finished, "not-acknowledged");
    for (int day = 0; day <= 5; ++day) {
        add(QStringLiteral("read %1").arg(day), Operation::ReadOut, day, day + 1);
        add(QStringLiteral("status %1").arg(day), Operation::Status, day, 0);
    }
    if (!record.insertSettled(configurations, events, true).ok())
        return -1;
    return int(configurations.size());
}

void tst_record::prune_data()
{
    QTest::addColumn<int>("keepLast");
    QTest::addColumn<int>("olderThanDays"); // -1: any age
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<QString>("shown"); // the module's configuration afterwards

    // See buildDays().
    QTest::newRow("keep the last 2")
        << 2 << -1 << QStringList{"read 5", "read 4", "interrupted", "read 0"} << "read 5";
    QTest::newRow("keep the last 2, older than 3 days")
        << 2 << 3 << QStringList{"status 5", "read 5", "status 4",    "read 4",
                                 "status 3", "read 3", "interrupted", "read 0"}
        << "read 5";
    QTest::newRow("keep none but the first")
        << 0 << -1 << QStringList{"interrupted", "read 0"} << "read 0";
}

void tst_record::prune()
{
    QFETCH(int, keepLast);
    QFETCH(int, olderThanDays);
    QFETCH(QStringList, kept);
    QFETCH(QString, shown);

    Record record = openRecord();
    const int configurations = buildDays(record);
    QCOMPARE(configurations, 8);
    Event running;
    running.operation = Operation::Write;
    running.startedAt = at(0);
    running.message = QStringLiteral("running");
    QVERIFY(record.start(running).ok());
    kept.append("running");

    record::PruneRule rule;
    rule.keepLast = keepLast;
    if (olderThanDays >= 0)
        rule.olderThanDays = olderThanDays;
    rule.now = at(0).addDays(6);
    const Expected<record::PruneReport> dry = record.prune(rule, record::PruneMode::DryRun);
    QVERIFY(dry.ok());
    const qint64 all = *record.count({});
    QCOMPARE(dry->events, all - kept.size());
    const Expected<record::PruneReport> done = record.prune(rule, record::PruneMode::Apply);
    QVERIFY(done.ok());
    QCOMPARE(done->events, dry->events);
    QCOMPARE(done->configurations, dry->configurations);

    QStringList left = labelsOf(*record.events({}));
    std::sort(left.begin(), left.end());
    std::sort(kept.begin(), kept.end());
    QCOMPARE(left, kept);
    // Each configuration left is named by an event left, and none other is kept.
    const int named =
        rawValue(recordPath(), "SELECT count(DISTINCT configuration) FROM events").toInt();
    QCOMPARE(rawValue(recordPath(), "SELECT count(*) FROM configurations").toInt(), named);
    QCOMPARE(done->configurations, qint64(configurations - named));
    QCOMPARE(rawValue(recordPath(), "PRAGMA foreign_key_check").toString(), QString());
    const QList<record::Module> modules = *record.modules();
    QCOMPARE(modules.size(), 1);
    QCOMPARE(record.event(modules.first().configurationEventId)->message, shown);
}

void tst_record::bundleTwice()
{
    const QString otherPath = m_dir->filePath(QStringLiteral("masik.sqlite"));
    QByteArray bundle;
    {
        Record laptop = openRecord(otherPath);
        buildHistory(laptop);
        Event running;
        running.operation = Operation::Write;
        QVERIFY(laptop.start(running).ok()); // still running: stays on its own machine
        QBuffer out(&bundle);
        QVERIFY(out.open(QIODevice::WriteOnly));
        const Expected<record::BundleCounts> written = laptop.exportBundle(out);
        QVERIFY(written.ok());
        QCOMPARE(written->events, qint64(7));
        QCOMPARE(written->configurations, qint64(4));
    }
    Record office = openRecord();
    Event own;
    own.operation = Operation::Status;
    own.startedAt = at(100);
    QVERIFY(office.add(own).ok());
    for (const qint64 expectedNew : {7, 0}) {
        QBuffer in(&bundle);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const Expected<record::BundleCounts> read = office.importBundle(in);
        QVERIFY2(read.ok(), qPrintable(read.ok() ? QString() : read.failure().message));
        QCOMPARE(read->events, qint64(7));
        QCOMPARE(read->newEvents, expectedNew);
        QCOMPARE(read->newConfigurations, expectedNew ? qint64(4) : qint64(0));
        QCOMPARE(*office.count({}), qint64(8));
    }
    // The laptop's events read here as they read there.
    Record laptop = openRecord(otherPath);
    EventFilter settled;
    settled.until = at(31);
    auto json = [](const QList<Event>& events) {
        QList<QJsonObject> all;
        for (const Event& event : events)
            all.append(record::bundle::eventJson(event));
        return all;
    };
    QCOMPARE(json(*office.events(settled)), json(*laptop.events(settled)));
    QCOMPARE(office.modules()->size(), 2);

    // What a team's server lacks: the office's own event and those the bundle brought.
    const QList<Event> toPush = *office.unpushed(100);
    QCOMPARE(toPush.size(), 8);
    QVERIFY(office.markPushed({toPush.first().id, toPush.last().id}).ok());
    QCOMPARE(office.unpushed(100)->size(), 6);
}

void tst_record::bundleRefusedWhole_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("reason");

    QTest::newRow("cut inside a line") << "cut"
                                       << "csonka";
    QTest::newRow("end line missing") << "no end"
                                      << "a záró sor hiányzik";
    QTest::newRow("a message changed") << "message"
                                       << "ellenőrzőösszeg nem egyezik";
    QTest::newRow("a line left out, resealed") << "drop config"
                                               << "nincs előtte";
    QTest::newRow("content not its hash, resealed") << "content"
                                                    << "nem egyezik";
    QTest::newRow("a started event, resealed") << "started"
                                               << "állapota";
    QTest::newRow("a line after the end") << "after end"
                                          << "után";
}

void tst_record::bundleRefusedWhole()
{
    QFETCH(QString, damage);
    QFETCH(QString, reason);

    QByteArray bundle;
    {
        Record laptop = openRecord(m_dir->filePath(QStringLiteral("masik.sqlite")));
        buildHistory(laptop);
        QBuffer out(&bundle);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QVERIFY(laptop.exportBundle(out).ok());
    }
    QList<QByteArray> lines = bundle.split('\n');
    lines.removeLast(); // after the last LF
    lines.removeLast(); // the end line
    QCOMPARE(lines.size(), 1 + 4 + 7);
    if (damage == "cut") {
        bundle.chop(bundle.size() / 3);
    } else if (damage == "no end") {
        bundle = record::bundle::sealed(lines.join('\n') + '\n');
        bundle.truncate(bundle.lastIndexOf("{\"end\""));
    } else if (damage == "message") {
        bundle.replace("\"read 2\"", "\"raed 2\"");
    } else if (damage == "drop config") {
        lines.removeAt(1);
        bundle = record::bundle::sealed(lines.join('\n') + '\n');
    } else if (damage == "content") {
        QJsonObject json = QJsonDocument::fromJson(lines[1]).object();
        QByteArray content = QByteArray::fromBase64(json.value("content").toString().toLatin1());
        content[0] = content[0] == '0' ? '1' : '0';
        json.insert("content", QString::fromLatin1(content.toBase64()));
        lines[1] = QJsonDocument(json).toJson(QJsonDocument::Compact);
        bundle = record::bundle::sealed(lines.join('\n') + '\n');
    } else if (damage == "started") {
        lines.last().replace("\"state\":\"finished\"", "\"state\":\"started\"");
        bundle = record::bundle::sealed(lines.join('\n') + '\n');
    } else {
        bundle += bundle.left(bundle.indexOf('\n') + 1);
    }

    Record office = openRecord();
    Event own;
    own.operation = Operation::Status;
    QVERIFY(office.add(own).ok());
    QBuffer in(&bundle);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const Expected<record::BundleCounts> read = office.importBundle(in);
    QVERIFY(!read);
    QCOMPARE(read.failure().code, messages::Code::BadBundle);
    QVERIFY2(read.failure().message.contains(reason), qPrintable(read.failure().message));
    QVERIFY(read.failure().message.endsWith("Semmi sem került az előzményekbe."));
    QCOMPARE(*office.count({}), qint64(1));
    QCOMPARE(rawValue(recordPath(), "SELECT count(*) FROM configurations").toInt(), 0);
}

void tst_record::remoteUrl_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown"); // the URL as messages show it; "" when refused
    QTest::addColumn<QString>("refusal");

    // A remote server gets TLS unless asked otherwise; a local one does not need it.
    QTest::newRow("remote") << "postgresql://szerelo@db.example:6543/csapat"
                            << "postgresql://szerelo@db.example:6543/csapat?sslmode=require"
                            << "";
    QTest::newRow("local") << "postgres://szerelo@localhost/csapat"
                           << "postgresql://szerelo@localhost/csapat?sslmode=prefer"
                           << "";
    QTest::newRow("asked") << "postgresql://a@db.example/c?sslmode=verify-full&sslrootcert=/r.crt"
                           << "postgresql://a@db.example/c?sslmode=verify-full&sslrootcert=/r.crt"
                           << "";
    QTest::newRow("socket") << "postgresql://a@/c?host=/run/pg"
                            << "postgresql://a@/c?host=/run/pg&sslmode=prefer"
                            << "";
    QTest::newRow("password") << "postgresql://a:titok@db.example/c"
                              << ""
                              << "a jelszó nem állhat a címben";
    QTest::newRow("password in query") << "postgresql://a@db.example/c?password=titok"
                                       << ""
                                       << "a jelszó nem állhat a címben";
    QTest::newRow("scheme") << "mysql://a@db.example/c"
                            << ""
                            << "nem postgresql://";
    QTest::newRow("no user") << "postgresql://db.example/c"
                             << ""
                             << "hiányzik a felhasználó";
    QTest::newRow("no database") << "postgresql://a@db.example/"
                                 << ""
                                 << "hiányzik az adatbázis";
    QTest::newRow("sslmode") << "postgresql://a@db.example/c?sslmode=maybe"
                             << ""
                             << "ismeretlen sslmode: maybe";
    QTest::newRow("parameter") << "postgresql://a@db.example/c?options=-csearch_path"
                               << ""
                               << "ismeretlen paraméter: options";
}

// A URL is taken apart once; a refused one says why, and no message ever holds a password.
void tst_record::remoteUrl()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QFETCH(QString, refusal);
    const Expected<record::remote::Url> url = record::remote::parseUrl(text);
    if (refusal.isEmpty()) {
        QVERIFY2(url.ok(), qPrintable(url.ok() ? QString() : url.failure().message));
        QCOMPARE(url->text(), shown);
        return;
    }
    QVERIFY(!url.ok());
    QCOMPARE(url.failure().code, messages::Code::RemoteUrl);
    QVERIFY2(url.failure().message.contains(refusal), qPrintable(url.failure().message));
    QVERIFY(!url.failure().message.contains(QLatin1String("titok")));
    QVERIFY(!QJsonDocument(url.failure().details).toJson().contains("titok"));
}

QTEST_GUILESS_MAIN(tst_record)
#include "tst_record.moc"
