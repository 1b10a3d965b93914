// The command database module against real SQLite files in a temporary folder.
#include "base/uGlobals.h"
#include "model/uOrder.h"
#include "store/uDbSchema.h"
#include "store/uDmDatabase.h"
#include "uDbTestUtil.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The tables that a database created by the program must contain.
const QString CTables[] = {QStringLiteral("category"), QStringLiteral("cmd"),
                           QStringLiteral("param"), QStringLiteral("perform"),
                           QStringLiteral("option")};

// Pastes the values into the statement, so names must not hold a single quote. The closing
// semicolon lets callers join several statements with + and run them as one script. Columns not
// named here keep their defaults.
QString CatgSql(const QString &AsName, const QString &AsParent, int AiOrder)
{
    return QStringLiteral("INSERT INTO category (catg_name, catg_own_category, catg_order) "
                          "VALUES ('%1', '%2', %3);")
        .arg(AsName, AsParent)
        .arg(AiOrder);
}

// AsCatg ties the command to its category by name, and AiOrder places it among the commands of
// that category.
QString CmdSql(const QString &AsName, const QString &AsCatg, int AiOrder)
{
    return QStringLiteral("INSERT INTO cmd (cmd_name, cmd_own_category, cmd_order) "
                          "VALUES ('%1', '%2', %3);")
        .arg(AsName, AsCatg)
        .arg(AiOrder);
}

// Derives the texts from the name, since arg() replaces each %1: netp_port gets the hint "hint
// netp_port". A test can thus tell whether a field reached the right parameter. Type, choices and
// default are the same for all rows.
QString ParamSql(const QString &AsName, const QString &AsCmd, int AiOrder)
{
    return QStringLiteral("INSERT INTO param (param_name, param_caption, param_caption_en, "
                          "param_hint, param_type, param_optional, param_def, param_own_cmd, "
                          "param_order) VALUES ('%1', '中%1', 'en %1', 'hint %1', "
                          "'TcxComboBoxProperties', 'a,b', 'b', '%2', %3);")
        .arg(AsName, AsCmd)
        .arg(AiOrder);
}

// Reduces the orders to their command words, so that a test can compare content and order in one
// step.
QStringList CmdWords(const TOrders &AOrders)
{
    QStringList words;
    for (int i = 0; i < AOrders.Count(); ++i)
        words << AOrders.GetItem(i)->AsQuery()->sCmdWord();
    return words;
}

} // namespace

// Runs the database module on real files: choosing and creating the file, upgrading its columns,
// options, the command tree and refused input. init gives each test function and each data row a
// new folder, so no rows carry over. Tests usually let the module create its tables, insert rows
// directly with ExecSql, and then look at what the module's queries return.
class TstDmDatabase : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Assigning the new folder destroys the previous one together with its files. The module
        // objects are locals of the tests and are gone by then.
        FDir = std::make_unique<QTemporaryDir>();
        QVERIFY(FDir->isValid());
        FsDb = FDir->filePath(QStringLiteral("data.db"));
        // Only the path is set. A test that needs the old file must create it, because its
        // existence alone decides which file is used.
        FsOld = FDir->filePath(QStringLiteral("Corvane.db"));
    }

    void freshDatabase()
    {
        TDmDatabase dm(FsDb, FsOld);
        dm.DataModuleCreate();
        QCOMPARE(dm.DatabaseFile(), FsDb);
        QVERIFY(!QFile::exists(FsOld));
        // IsFieldExist also finds parts of the column definitions, so the type name "varchar"
        // serves here to show that the table exists and has text columns.
        for (const QString &sTable : CTables)
            QVERIFY2(dm.IsFieldExist(sTable, QStringLiteral("varchar")), qPrintable(sTable));
        QStringList added;
        for (const TAddedColumn &col : AddedColumns()) {
            // An added column is the last column of its table.
            const QStringList cols = QueryColumn(
                FsDb, QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(col.sTable));
            // SQLite appends a column added by ALTER TABLE at the end. A new table must have it
            // there too, or new and upgraded files would differ in column order.
            QCOMPARE(cols.last(), col.sColumn);
            added << col.sTable + u'.' + col.sColumn + u' ' + col.sType;
        }
        // Pins names, types and order of the added columns; a further one has to be entered here.
        QCOMPARE(added, (QStringList{QStringLiteral("category.catg_caption_en varchar"),
                                     QStringLiteral("param.param_caption_en varchar"),
                                     QStringLiteral("perform.pfm_caption_en varchar")}));
        const QStringList keys = QueryColumn(FsDb, QStringLiteral("SELECT opt_key FROM option"));
        // The number of default options. existingOptionKept counts them as well, so a new default
        // changes both tests.
        QCOMPARE(keys.size(), 14);
        QCOMPARE(dm.QueryOptStr(QStringLiteral("product_name")), GProductName);
        QCOMPARE(dm.QueryOptStr(QStringLiteral("company_short_name")), QStringLiteral("Orbrix"));
        QVERIFY(dm.QueryOptBool(QStringLiteral("auto_send_e")));
        QCOMPARE(QueryColumn(FsDb, QStringLiteral("SELECT opt_type FROM option WHERE "
                                                  "opt_key = 'auto_send_e'")),
                 QStringList{QStringLiteral("CMD")});
        // The start-up fills in options only. Commands, quick actions and categories stay empty,
        // and querying empty tables must not fail.
        QVERIFY(dm.QueryCCP().empty());
        QVERIFY(dm.QueryPfm().empty());
        QVERIFY(dm.QueryCatgs().empty());
    }

    // The old file is used in one case only: it exists and data.db does not.
    void chooseFile_data()
    {
        QTest::addColumn<bool>("dataExists");
        QTest::addColumn<bool>("oldExists");
        QTest::addColumn<bool>("usesOld");
        QTest::newRow("only the old file") << false << true << true;
        QTest::newRow("both files") << true << true << false;
        QTest::newRow("only data.db") << true << false << false;
        QTest::newRow("neither") << false << false << false;
    }
    void chooseFile()
    {
        QFETCH(bool, dataExists);
        QFETCH(bool, oldExists);
        QFETCH(bool, usesOld);
        // The table makes this a real SQLite file and not merely an empty one.
        if (dataExists)
            ExecSql(FsDb, QStringLiteral("CREATE TABLE mark (x)"));
        if (oldExists)
            ExecSql(FsOld, QStringLiteral("CREATE TABLE mark (x)"));
        TDmDatabase dm(FsDb, FsOld);
        dm.DataModuleCreate();
        QCOMPARE(dm.DatabaseFile(), usesOld ? FsOld : FsDb);
        // When the old file is chosen no data.db may appear beside it, or the next start would
        // prefer that new file and the user's data would seem lost. In the "neither" case data.db
        // is created.
        QCOMPARE(QFile::exists(FsDb), !usesOld);
    }

    // An older file: category without its English caption. The column comes once; a second
    // start would fail on a duplicate column if the check were wrong.
    void missingColumnAddedOnce()
    {
        // The file lies at the old path and there is no data.db, so the module has to upgrade it
        // in place.
        ExecSql(FsOld, QStringLiteral("CREATE TABLE category (catg_id INTEGER PRIMARY KEY, "
                                      "catg_name varchar NOT NULL, catg_caption varchar, "
                                      "catg_own_category varchar NOT NULL, catg_order REAL);"));
        // The first pass adds the column and the second must find it. A new object is used each
        // time, so the answer has to come from the file and not from memory.
        for (int i = 0; i < 2; ++i) {
            TDmDatabase dm(FsDb, FsOld);
            dm.DataModuleCreate();
            QCOMPARE(dm.DatabaseFile(), FsOld);
        }
        // SQLite keeps the table definition as text and extends it when a column is added, so
        // counting the name in it shows how often the column was added.
        const QString sSql = QueryColumn(FsOld, QStringLiteral("SELECT sql FROM sqlite_master "
                                                               "WHERE name = 'category'"))
                                 .value(0);
        QCOMPARE(sSql.count(QStringLiteral("catg_caption_en")), 1);
    }

    void existingOptionKept()
    {
        {
            // The inner block ends this module before the second one opens the same file, as when
            // the program is restarted.
            TDmDatabase dm(FsDb, FsOld);
            dm.DataModuleCreate();
            dm.InsOptItem(QStringLiteral("company_name"), QStringLiteral("Acme"),
                          QStringLiteral("mine"), QStringLiteral("X"));
            // The bool overload stores its value as text: false becomes "0", as read back below.
            dm.InsOptItem(QStringLiteral("use_udp_enable"), false, QStringLiteral("c"),
                          QStringLiteral("SYS"));
        }
        TDmDatabase dm(FsDb, FsOld);
        dm.DataModuleCreate();
        QCOMPARE(dm.QueryOptStr(QStringLiteral("company_name")), QStringLiteral("Acme"));
        // Setting a known key replaces its row: there is still one row, with the new caption and
        // type, and the next start does not put the default back.
        const std::vector<TOptRow> rows = dm.QueryOpt(QStringLiteral("company_name"));
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows[0].sOptCaption, QStringLiteral("mine"));
        QCOMPARE(rows[0].sOptType, QStringLiteral("X"));
        QCOMPARE(dm.QueryOptStr(QStringLiteral("use_udp_enable")), QStringLiteral("0"));
        // Both keys set above belong to the defaults, so the count stays at 14.
        QCOMPARE(QueryColumn(FsDb, QStringLiteral("SELECT count(*) FROM option")).value(0),
                 QStringLiteral("14"));
    }

    void queryOptBool_data()
    {
        // A null QString means that the key is not inserted; the "empty" row is an empty but
        // non-null text and does get a row in the table.
        QTest::addColumn<QString>("value"); // null: key missing
        QTest::addColumn<bool>("expected");
        QTest::newRow("1") << QStringLiteral("1") << true;
        QTest::newRow("0") << QStringLiteral("0") << false;
        QTest::newRow("empty") << QStringLiteral("") << false;
        // The text is not trimmed: " 1" does not count as true, and neither does the word "true".
        QTest::newRow("blank then 1") << QStringLiteral(" 1") << false;
        QTest::newRow("true") << QStringLiteral("true") << false;
        QTest::newRow("missing") << QString() << false;
    }
    void queryOptBool()
    {
        QFETCH(QString, value);
        QFETCH(bool, expected);
        TDmDatabase dm(FsDb, FsOld);
        dm.DataModuleCreate();
        // Holds both kinds of quote, so a key pasted unescaped into the SQL text would break the
        // statement.
        const QString sKey = QStringLiteral("flag's \"key\"");
        if (!value.isNull())
            dm.InsOptItem(sKey, value, QStringLiteral("cpt"), QStringLiteral("SYS"));
        QCOMPARE(dm.QueryOptBool(sKey), expected);

        QString sOut = QStringLiteral("untouched");
        // Starts as the opposite of the expected value, so that a write can be seen. For "1" it
        // goes from false to true; for the missing key it starts as true and must stay so.
        bool bOut = !expected;
        QCOMPARE(dm.QueryOptKeyExist(sKey, sOut), !value.isNull());
        QCOMPARE(dm.QueryOptKeyExist(sKey, bOut), !value.isNull());
        QCOMPARE(sOut, value.isNull() ? QStringLiteral("untouched") : value);
        QCOMPARE(bOut, value.isNull() ? !expected : expected);
        // Keys compare exactly.
        QVERIFY(!dm.QueryOptKeyExist(sKey.toUpper(), sOut));
    }

    // Levels 1..6 below "Dev", one command with one parameter at each level.
    void treeDepth()
    {
        TDmDatabase dm(FsDb, FsOld);
        dm.DataModuleCreate();
        QString sSql;
        QString sParent = QStringLiteral("Dev");
        // Builds a chain: L1 lies below Dev, L2 below L1 and so on to L6. Each level holds one
        // command with a parameter, so a missing word can only be due to the depth.
        for (int i = 1; i <= 6; ++i) {
            const QString sCatg = QStringLiteral("L%1").arg(i);
            sSql += CatgSql(sCatg, sParent, 1) + CmdSql(QStringLiteral("C%1").arg(i), sCatg, 1) +
                    ParamSql(QStringLiteral("p%1").arg(i), QStringLiteral("C%1").arg(i), 1);
            sParent = sCatg;
        }
        ExecSql(FsDb, sSql);
        TOrders orders;
        dm.DefQueryOrders(orders);
        // The query reaches five levels below "Dev"; C6 on the sixth is left out without an error.
        QCOMPARE(CmdWords(orders), (QStringList{"C1", "C2", "C3", "C4", "C5"}));
    }

    // Order of the orders follows the tree; the fields reach the parameters; a row of a
    // category without commands adds nothing; a shared parameter name is kept once.
    void defQueryOrders()
    {
        TDmDatabase dm(FsDb, FsOld);
        dm.DataModuleCreate();
        // By order numbers the tree is Dev, then A with A0 (E, NETP) and A1 (WANN), then B (UART),
        // then Empty. The rows are inserted in another order, so only proper sorting gives E,
        // NETP, WANN, UART.
        ExecSql(FsDb, CatgSql("B", "Dev", 2) + CatgSql("A", "Dev", 1) + CatgSql("A1", "A", 2) +
                          CatgSql("A0", "A", 1) + CatgSql("Empty", "Dev", 3) +
                          CmdSql("UART", "B", 1) + CmdSql("WANN", "A1", 1) +
                          CmdSql("NETP", "A0", 2) + CmdSql("E", "A0", 1) +
                          ParamSql("uart_baud", "UART", 1) + ParamSql("netp_port", "NETP", 2) +
                          ParamSql("netp_proto", "NETP", 1) + ParamSql("e_echo", "E", 1) +
                          ParamSql("wann_mode", "WANN", 1) + ParamSql("e_echo", "WANN", 2));
        TOrders orders;
        // An order left from before must disappear: the query replaces the content of the list and
        // does not add to it.
        orders.AddQuery(QStringLiteral("OLD"));
        dm.DefQueryOrders(orders);

        QCOMPARE(orders.Count(), 4);
        QCOMPARE(orders.GetItem(0)->AsQuery()->sCmdWord(), QStringLiteral("E"));
        QCOMPARE(orders.GetItem(1)->AsQuery()->sCmdWord(), QStringLiteral("NETP"));
        QCOMPARE(orders.GetItem(3)->AsQuery()->sCmdWord(), QStringLiteral("UART"));
        // e_echo is entered for both E and WANN but may appear only once over all the orders.
        int iEcho = 0;
        for (int i = 0; i < orders.Count(); ++i) {
            const TOdrParams &params = orders.GetItem(i)->AsQuery()->Params();
            for (int j = 0; j < params.Count(); ++j)
                iEcho += params.GetItem(j)->sParamName() == QLatin1String("e_echo");
        }
        QCOMPARE(iEcho, 1);

        const TQueryOrder *netp = orders.FindQueryCmd(QStringLiteral("NETP"));
        QVERIFY(netp);
        QCOMPARE(netp->sCatg(), QStringLiteral("A0"));
        // The text sent for a query is "AT+", the command word and CR LF, without parameters.
        QCOMPARE(netp->sToSendText(), QStringLiteral("AT+NETP\r\n"));
        QCOMPARE(netp->Params().Count(), 2);
        // netp_proto was inserted after netp_port but has order 1 against 2, so it comes first.
        const TOdrParam *proto = netp->Params().GetItem(0);
        QCOMPARE(proto->sParamName(), QStringLiteral("netp_proto"));
        QCOMPARE(proto->sParamCaption(), QStringLiteral("中netp_proto"));
        QCOMPARE(proto->sParamCaptionEn(), QStringLiteral("en netp_proto"));
        QCOMPARE(proto->sParamHint(), QStringLiteral("hint netp_proto"));
        QCOMPARE(proto->sParamType(), QStringLiteral("TcxComboBoxProperties"));
        QCOMPARE(proto->sParamOptional(), QStringLiteral("a,b"));
        QCOMPARE(proto->sParamDef(), QStringLiteral("b"));
        QCOMPARE(proto->sParamOwnCmd(), QStringLiteral("NETP"));
        // The queried and changed values do not come from the database and start out empty.
        QVERIFY(proto->sParamQueried().isEmpty() && proto->sParamChanged().isEmpty());
        QCOMPARE(TDmDatabase::GetCatgRowName(QStringLiteral("A0")),
                 QStringLiteral("cxGrid_Catg_A0"));
    }

    // Commands without parameters (and categories without commands) share one group of the
    // query: at most one of them comes through, as a query order without parameters.
    void parameterlessCommandsShareOneGroup()
    {
        TDmDatabase dm(FsDb, FsOld);
        dm.DataModuleCreate();
        // Z, RELD and ENTM have no parameters, VER has one, and the last command has an empty
        // name.
        ExecSql(FsDb, CatgSql("A", "Dev", 1) + CmdSql("Z", "A", 1) + CmdSql("RELD", "A", 2) +
                          CmdSql("ENTM", "A", 3) + CmdSql("VER", "A", 4) +
                          ParamSql("ver_version", "VER", 1) + CmdSql("", "A", 5));
        TOrders orders;
        dm.DefQueryOrders(orders);
        QVERIFY(orders.FindQueryCmd(QStringLiteral("VER")));
        int iWithout = 0;
        for (int i = 0; i < orders.Count(); ++i)
            iWithout += orders.GetItem(i)->AsQuery()->Params().Count() == 0;
        // Which of the commands without parameters comes through is not fixed, so only the limits
        // are checked: at most one of them, and with VER at most two orders.
        QVERIFY(iWithout <= 1);
        QVERIFY(orders.Count() <= 2);
        // A command with an empty word must not become an order, as there would be nothing to
        // send.
        QVERIFY(!orders.FindQueryCmd(QString()));
    }

    void isFieldExist_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("expected");
        QTest::newRow("whole name") << "t"
                                    << "param_caption_en" << true;
        // The check looks for a part of the text and ignores letter case, so a name that is
        // contained in a longer one counts as present. Keep this in mind when naming a new column.
        QTest::newRow("substring of a column") << "t"
                                               << "param_caption" << true;
        QTest::newRow("other letter case") << "t"
                                           << "PARAM_CAPTION_EN" << true;
        QTest::newRow("absent") << "t"
                                << "catg_caption_en" << false;
        // The table name, in contrast, must match a table of the file; there is no T2 here, so the
        // answer is false and not an error.
        QTest::newRow("table name exact") << "T2"
                                          << "param_caption" << false;
        // Pasted unescaped into the query, this text would make the condition true for any row.
        QTest::newRow("quote in name") << "t"
                                       << "x' OR '1'='1" << false;
    }
    void isFieldExist()
    {
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(bool, expected);
        ExecSql(FsDb, QStringLiteral("CREATE TABLE t (id INTEGER, param_caption_en varchar)"));
        TDmDatabase dm(FsDb, FsOld);
        // Called in place of DataModuleCreate, so the test works with the table t made above.
        dm.SetDatabase(FsDb);
        QCOMPARE(dm.IsFieldExist(table, field), expected);
    }

    // Table, column and type become part of an ALTER TABLE statement, where SQL allows no bound
    // parameters. Names therefore have to be checked before use, and each row breaks that rule in
    // one place.
    void insFieldRefusesForeignNames_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("type");
        QTest::newRow("statement in column") << "cmd"
                                             << "x varchar; DROP TABLE cmd; --"
                                             << "varchar";
        QTest::newRow("quote in table") << "cmd\""
                                        << "x"
                                        << "varchar";
        QTest::newRow("statement in type") << "cmd"
                                           << "x"
                                           << "varchar; DROP TABLE cmd";
        QTest::newRow("empty column") << "cmd"
                                      << ""
                                      << "varchar";
    }
    void insFieldRefusesForeignNames()
    {
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(QString, type);
        TDmDatabase dm(FsDb, FsOld);
        dm.DataModuleCreate();
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, dm.InsFieldIfNotExist(table, field, type));
        // The cmd table still has its last column, so nothing was dropped by the refused call.
        QVERIFY(dm.IsFieldExist(QStringLiteral("cmd"), QStringLiteral("cmd_order")));
        // The same object goes on working after the exception, and a type with a length in
        // parentheses is accepted.
        dm.InsFieldIfNotExist(QStringLiteral("cmd"), QStringLiteral("cmd_note"),
                              QStringLiteral("varchar(20)"));
        QVERIFY(dm.IsFieldExist(QStringLiteral("cmd"), QStringLiteral("cmd_note")));
    }

    void notADatabase_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("text file") << QByteArray(4096, 'x');
        // The length 16 keeps the NUL that ends the SQLite signature. The file thus starts like a
        // database, and only the FF bytes after it show the damage.
        QTest::newRow("damaged header")
            << QByteArray("SQLite format 3\0", 16) + QByteArray(200, '\xFF');
    }
    void notADatabase()
    {
        QFETCH(QByteArray, content);
        QFile file(FsDb);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        // The data must be on disk before the module opens the file; the same QFile object is
        // opened again below to read it back.
        file.close();
        TDmDatabase dm(FsDb, FsOld);
        try {
            dm.DataModuleCreate();
            // Reached only if no exception was thrown; it records the failure and leaves the test.
            QFAIL("no error raised");
        } catch (const EDatabaseError &e) {
            // The error must carry the path, both as a value and in its message, so that the user
            // learns which file is meant.
            QCOMPARE(e.FileName(), FsDb);
            QVERIFY2(QString::fromStdString(e.what()).contains(FsDb), e.what());
        }
        // The damaged file is left as it was, and queries fail cleanly instead of crashing.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
        // After a failed start the object still exists, and a query has to throw the same error
        // type rather than return an empty list.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, dm.QueryPfm());
    }

private:
    // Held by pointer so that init can replace the folder for each test.
    std::unique_ptr<QTemporaryDir> FDir;
    QString FsDb;
    QString FsOld;
};

// Provides the QCoreApplication without a GUI, as the database module needs no window.
QTEST_GUILESS_MAIN(TstDmDatabase)
#include "tst_dmdatabase.moc"
