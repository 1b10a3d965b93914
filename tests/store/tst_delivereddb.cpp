// The delivered data.db as built from data/*.sql: consistent with the program's format and
// complete enough for the grid. Works on a copy; the built file is never changed.
#include "model/uOrder.h"
#include "store/uDmDatabase.h"
#include "uDbTestUtil.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The list editors first: they need choices.
const QStringList CEditorKinds = {
    QStringLiteral("TcxComboBoxProperties"), QStringLiteral("TcxRadioGroupProperties"),
    QStringLiteral("TcxTextEditProperties"), QStringLiteral("TcxLabelProperties"),
    QStringLiteral("TcxSecretEditProperties")};
} // namespace

// Checks the built command database against what the program expects: table layout, default
// options, texts, parameters and the orders made for the grid. initTestCase copies the file once
// and the later tests share that copy, on which the program's start-up may write. Qt runs the
// slots in the order of declaration, so sameFormatAsProgram sees the copy before any start-up has
// touched it; keep it ahead of the tests that call DataModuleCreate.
class TstDeliveredDb : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // If the variable is not set the path becomes "/data.db", and the check below reports it.
        // A failure in initTestCase keeps the other tests from running.
        const QString sBuilt = qEnvironmentVariable("VANTA_BIN_DIR") + QStringLiteral("/data.db");
        QVERIFY2(QFile::exists(sBuilt), qPrintable(sBuilt));
        QVERIFY(FDir.isValid());
        FsDb = FDir.filePath(QStringLiteral("data.db"));
        QVERIFY(QFile::copy(sBuilt, FsDb));
        // QFile::copy carries over the permissions of the source. A read-only built file would
        // give a copy that the start-up cannot write to.
        QFile::setPermissions(FsDb, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    // Same columns as a database the program creates itself, and nothing for the start-up to
    // add: the delivered options are the defaults.
    void sameFormatAsProgram()
    {
        const QString sFresh = FDir.filePath(QStringLiteral("fresh.db"));
        // The temporary object lives only for this statement. It leaves a database made by the
        // program alone, which is the reference for both comparisons.
        TDmDatabase(sFresh, QString()).DataModuleCreate();
        // Gives one text per column: table, name, type, then the primary key position and the NOT
        // NULL flag side by side. A NOT NULL varchar column x of table t reads "t.x varchar 01".
        // Sorting by cid makes the column order part of the comparison.
        const QString sCols = QStringLiteral("SELECT m.name || '.' || c.name || ' ' || c.type || "
                                             "' ' || c.pk || c.\"notnull\" FROM sqlite_master m, "
                                             "pragma_table_info(m.name) c WHERE m.type = 'table' "
                                             "ORDER BY m.name, c.cid");
        // Sorted by key, so the order in which the options were inserted does not matter, while a
        // different value, caption or type does.
        const QString sOpts = QStringLiteral("SELECT opt_key || '=' || opt_value || '|' || "
                                             "opt_caption || '|' || opt_type FROM option "
                                             "ORDER BY opt_key");
        // Read before the module opens the copy; afterwards a column added by the start-up could
        // no longer be told from a delivered one.
        const QStringList before = QueryColumn(FsDb, sCols);
        QCOMPARE(before, QueryColumn(sFresh, sCols));
        QCOMPARE(QueryColumn(FsDb, sOpts), QueryColumn(sFresh, sOpts));
        QCOMPARE(QueryColumn(FsDb, QStringLiteral("PRAGMA integrity_check")),
                 QStringList{QStringLiteral("ok")});

        TDmDatabase dm(FsDb, QString());
        dm.DataModuleCreate();
        QCOMPARE(QueryColumn(FsDb, sCols), before);
    }

    // Each query selects the offending rows, so the expected result is an empty list. ifnull makes
    // a NULL count as an empty text. NOT LIKE skips NULL hints, which is why the first two queries
    // have to find those.
    void captionsAndHintsInBothLanguages_data()
    {
        QTest::addColumn<QString>("emptySql");
        QTest::newRow("category") << QStringLiteral(
            "SELECT catg_name FROM category WHERE ifnull(catg_caption, '') = '' OR "
            "ifnull(catg_caption_en, '') = '' OR ifnull(catg_hint, '') = ''");
        QTest::newRow("param") << QStringLiteral(
            "SELECT param_name FROM param WHERE ifnull(param_caption, '') = '' OR "
            "ifnull(param_caption_en, '') = '' OR ifnull(param_hint, '') = ''");
        QTest::newRow("perform") << QStringLiteral(
            "SELECT pfm_name FROM perform WHERE ifnull(pfm_caption, '') = '' OR "
            "ifnull(pfm_caption_en, '') = ''");
        // Hints carry a Chinese and an English part: "中文 / English".
        QTest::newRow("one-language hint") << QStringLiteral(
            "SELECT catg_hint FROM category WHERE catg_hint NOT LIKE '% / %' UNION ALL "
            "SELECT param_hint FROM param WHERE param_hint NOT LIKE '% / %'");
    }
    void captionsAndHintsInBothLanguages()
    {
        QFETCH(QString, emptySql);
        QCOMPARE(QueryColumn(FsDb, emptySql), QStringList());
    }

    void parameters()
    {
        TDmDatabase dm(FsDb, QString());
        dm.DataModuleCreate();
        const QStringList names = QueryColumn(FsDb, QStringLiteral("SELECT param_name FROM param"));
        // The set drops duplicates, so equal sizes mean unique names. DefQueryOrders keeps a name
        // shared by two commands only once, and one of the commands would lose its parameter.
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
        // Every parameter belongs to a command, and every command has a parameter: otherwise
        // the grid's query would drop it.
        QCOMPARE(
            QueryColumn(FsDb, QStringLiteral("SELECT param_name FROM param WHERE "
                                             "param_own_cmd NOT IN (SELECT cmd_name FROM cmd)")),
            QStringList());
        QCOMPARE(QueryColumn(FsDb, QStringLiteral("SELECT cmd_name FROM cmd WHERE cmd_name NOT IN "
                                                  "(SELECT param_own_cmd FROM param)")),
                 QStringList());

        // Collects the editor kinds in use. Each is checked to be in CEditorKinds, so equal sizes
        // at the end mean that all the kinds of that list occur in the delivered data.
        QSet<QString> kinds;
        TOrders orders;
        dm.DefQueryOrders(orders);
        for (int i = 0; i < orders.Count(); ++i) {
            const TOdrParams &params = orders.GetItem(i)->AsQuery()->Params();
            for (int j = 0; j < params.Count(); ++j) {
                const TOdrParam *p = params.GetItem(j);
                kinds.insert(p->sParamType());
                QVERIFY2(CEditorKinds.contains(p->sParamType()), qPrintable(p->sParamName()));
                // Depends on the order of CEditorKinds: indexes 0 and 1 are the list editors, and
                // from 2 on no choices are needed. A new list editor has to go in front and this
                // limit has to move with it.
                if (CEditorKinds.indexOf(p->sParamType()) >= 2)
                    continue;
                // A list editor needs choices, and its default must be one of them.
                const QStringList choices = p->sParamOptional().split(u',');
                // Splitting an empty text still gives one empty item, so missing choices fail here
                // as well as a single one.
                QVERIFY2(choices.size() >= 2, qPrintable(p->sParamName()));
                // The choices are not trimmed: with "a, b" the default "b" would not be found,
                // because the item is " b".
                QVERIFY2(choices.contains(p->sParamDef()), qPrintable(p->sParamName()));
            }
        }
        QCOMPARE(kinds.size(), CEditorKinds.size());
    }

    // Every command of the table reaches the grid, in tree order, with its parameters in order.
    void commandsReachTheGrid()
    {
        TDmDatabase dm(FsDb, QString());
        dm.DataModuleCreate();
        TOrders orders;
        dm.DefQueryOrders(orders);
        const QStringList all = QueryColumn(FsDb, QStringLiteral("SELECT cmd_name FROM cmd"));
        // A lower limit, so that commands can be added without changing the test while a
        // half-filled table still fails.
        QVERIFY(all.size() >= 25);
        // Equal counts show that the grid's query drops no delivered command, as it does with one
        // that lies too deep in the category tree.
        QCOMPARE(orders.Count(), all.size());
        QCOMPARE(orders.GetItem(0)->AsQuery()->sCmdWord(), QStringLiteral("MID"));
        for (const char *word : {"WSCAN", "HTTPUPG"})
            QVERIFY(!orders.FindQueryCmd(QString::fromLatin1(word)));
        const TQueryOrder *wann = orders.FindQueryCmd(QStringLiteral("WANN"));
        QVERIFY(wann);
        // The defaults are joined by commas in parameter order, so this one text checks the
        // number, the order and the values of the four parameters.
        QCOMPARE(wann->Params().sParamsDef(),
                 QStringLiteral("DHCP,192.168.1.100,255.255.255.0,192.168.1.1"));
        QCOMPARE(orders.FindQueryCmd(QStringLiteral("UART"))->Params().sParamsDef(),
                 QStringLiteral("115200,8,1,NONE,NFC"));
        for (int i = 0; i < orders.Count(); ++i)
            QVERIFY(!orders.GetItem(i)->AsQuery()->sCatg().isEmpty());
    }

    // The self-join further down follows the parent names: a lies below "Dev", b below a and c
    // below b. One such chain is enough.
    void categoriesAndQuickActions()
    {
        TDmDatabase dm(FsDb, QString());
        dm.DataModuleCreate();
        bool bCollapsed = false;
        // Collects over all rows; at least one category must be delivered collapsed.
        for (const TCatgRow &row : dm.QueryCatgs())
            bCollapsed |= !row.bCatgExpand;
        QVERIFY(bCollapsed);
        // A branch three levels deep or more.
        QCOMPARE(
            QueryColumn(FsDb, QStringLiteral("SELECT count(*) FROM category a JOIN category b ON "
                                             "b.catg_own_category = a.catg_name JOIN category c ON "
                                             "c.catg_own_category = b.catg_name WHERE "
                                             "a.catg_own_category = 'Dev'"))
                    .value(0)
                    .toInt() > 0,
            true);

        const std::vector<TPfmRow> pfms = dm.QueryPfm();
        QVERIFY(pfms.size() >= 6);
        QSet<QString> names;
        // The data must hold both special cases: an action without content, and one whose content
        // has the line end spelled out as the eight characters [0D][0A], not as control bytes.
        bool bEmpty = false, bCrLf = false;
        for (const TPfmRow &row : pfms) {
            names.insert(row.sPfmName);
            bEmpty |= row.sPfmContent.isEmpty();
            bCrLf |= row.sPfmContent.contains(QStringLiteral("[0D][0A]"));
        }
        QVERIFY(bEmpty && bCrLf);
        // Only these names are required; further actions may be added freely.
        for (const char *name : {"Z", "RELD", "VER", "ENTM"})
            QVERIFY2(names.contains(QString::fromLatin1(name)), name);
    }

private:
    QTemporaryDir FDir;
    QString FsDb;
};

// Provides a QCoreApplication but no GUI.
QTEST_GUILESS_MAIN(TstDeliveredDb)
#include "tst_delivereddb.moc"
