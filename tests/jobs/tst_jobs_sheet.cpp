// Giving each module its own values, without a module: the sheet read back exactly as a backup
// wrote it (a spreadsheet's formulas kept out), sheets refused whole before anything is sent,
// addresses and names in MAC order, and one address or name for several modules refused.

#include "jobs/uAddressSequence.h"
#include "jobs/uModuleSettings.h"
#include "jobs/uSameValueGuard.h"
#include "jobs/uSettingsSheet.h"

#include <QtTest>

namespace {

// The MAC goes in as written, colons and small letters included, so the caller can test that
// differently written MACs are treated alike.
TJobModule module(const QString &ip, const QString &mac)
{
    return TJobModule{ip, mac, QString(), QString(), false};
}

QString valueOf(const std::vector<TJobSetting> &settings, const QString &cmd)
{
    for (const TJobSetting &s : settings)
        if (s.sCmd == cmd)
            return s.sValues;
    return QStringLiteral("<none>");
}

} // namespace

// The class keeps no fields: each test builds its input from its own data row, so rows can be
// added or run alone in any order.
class TstJobsSheet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void refused_data();
    void refused();
    void sequence_data();
    void sequence();
    void sameAcrossModules();
};

void TstJobsSheet::roundTrip_data()
{
    QTest::addColumn<QString>("values");
    QTest::addColumn<QString>("cell"); // as the CSV holds it
    QTest::newRow("plain") << "9600,8,1,NONE,NFC"
                           << "\"9600,8,1,NONE,NFC\"";
    // The quotes belong to the value here. The comma and the quotes make the cell a quoted one,
    // and each quote inside is doubled, which gives three at either end.
    QTest::newRow("a quoted name with a comma") << "\"Hall, A\""
                                                << "\"\"\"Hall, A\"\"\"";
    // Two steps show in the cell: an apostrophe goes before the equals sign, then the whole is
    // quoted with its inner quotes doubled. Reading back must undo both.
    QTest::newRow("a formula") << "=HYPERLINK(\"x\")"
                               << "\"'=HYPERLINK(\"\"x\"\")\"";
    // No comma and no quote, so the apostrophe is the only thing added.
    QTest::newRow("plus") << "+1"
                          << "'+1";
    QTest::newRow("minus") << "-5"
                           << "'-5";
    QTest::newRow("at") << "@SUM(A1)"
                        << "'@SUM(A1)";
    // The value's own apostrophe gets a second one before it. Without that, reading back would
    // take the only one for an added mark and return the value without it.
    QTest::newRow("a leading quote stays") << "'quoted"
                                           << "''quoted";
    QTest::newRow("a leading blank stays") << " plc.local"
                                           << " plc.local";
}

void TstJobsSheet::roundTrip()
{
    QFETCH(QString, values);
    QFETCH(QString, cell);
    TSettingsSheet sheet;
    sheet.Commands = {"MID", "UART"};
    // The first row fills both columns and the second only UART, so the value under test passes
    // through a first and a last column, and the second row has an empty cell under MID.
    sheet.Rows.push_back(
        {"02A5C0000001", {{"MID", values, 0}, {"UART", "115200,8,1,NONE,NFC", 0}}});
    sheet.Rows.push_back({"02A5C0000002", {{"UART", values, 0}}});
    const QString text = SettingsSheetText(sheet);
    // MID is the first command, so its cell stands between the MAC and the next comma. Searching
    // with both neighbours pins the whole cell, not just a part of it.
    QVERIFY2(text.contains("\r\n02A5C0000001," + cell + ","), qPrintable(text));
    TSettingsSheet back;
    QString error;
    QVERIFY2(ParseSettingsSheet(text, "s.csv", TWireCodec::Ascii, back, error), qPrintable(error));
    QCOMPARE(back.Rows.size(), size_t(2));
    QCOMPARE(valueOf(back.Rows[0].Settings, "MID"), values);
    QCOMPARE(valueOf(back.Rows[1].Settings, "UART"), values);
    // An empty cell leaves the command out for that module.
    QCOMPARE(valueOf(back.Rows[1].Settings, "MID"), QString("<none>"));
}

// Each row breaks one rule. The expected text is only a part of the message, and row numbers count
// the header as row 1.
void TstJobsSheet::refused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    QTest::newRow("no mac column") << "MID,UART\r\nx,y\r\n"
                                   << "row 1: the first column must be \"mac\"";
    // Neither the AT+ in front nor the small letters make this a different command from MID.
    QTest::newRow("a command twice") << "mac,MID,at+mid\r\n02A5C0000001,a,b\r\n"
                                     << "row 1: mid is a column twice";
    // Ten hex digits where a MAC has twelve.
    QTest::newRow("no MAC") << "mac,MID\r\n02A5C00001,a\r\n"
                            << "row 2: \"02A5C00001\" is no MAC address";
    // Both spellings come down to the same twelve digits, and the message gives the MAC in that
    // plain form together with the row that had it first.
    QTest::newRow("a MAC twice") << "mac,MID\r\n02A5C0000001,a\r\n02:a5:c0:00:00:01,b\r\n"
                                 << "row 3: MAC 02A5C0000001 has row 2 already";
    // A quoted CSV cell may hold a line end, so the CSV rules alone would let this through as one
    // cell; the check on the value has to stop it.
    QTest::newRow("a line end would send a second command")
        << "mac,MID\r\n02A5C0000001,\"a\r\nAT+RELD\"\r\n"
        << "row 2: MID holds a control character";
    QTest::newRow("more cells than columns") << "mac,MID\r\n02A5C0000001,a,b\r\n"
                                             << "row 2: more cells than the header has columns";
    QTest::newRow("beyond ASCII on the network") << "mac,MID\r\n02A5C0000001,Halle \u00e9\r\n"
                                                 << "row 2: MID holds characters";
    // The open quote takes in everything to the end of the text, so no row is ever completed, and
    // the message counts lines instead of rows.
    QTest::newRow("an unclosed quote") << "mac,MID\r\n02A5C0000001,\"a\r\n"
                                       << "line 2: a quote is never closed";
}

void TstJobsSheet::refused()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    TSettingsSheet sheet;
    QString why;
    QVERIFY(!ParseSettingsSheet(text, "s.csv", TWireCodec::Ascii, sheet, why));
    QVERIFY2(why.contains(error), qPrintable(why));
}

// The length of wann decides how sequence() reads a row: one entry is an expected error, otherwise
// there must be one entry for each of its three modules. An empty names list means that no names
// are asked for.
void TstJobsSheet::sequence_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<QStringList>("wann"); // per module in the order given; or the error
    QTest::addColumn<QStringList>("names");
    // Given out of MAC order: numbers and addresses follow the MACs, not the search.
    QTest::newRow("in MAC order") << "192.168.1.50/24" << QString()
                                  << QStringList{"STATIC,192.168.1.52,255.255.255.0,192.168.1.1",
                                                 "STATIC,192.168.1.50,255.255.255.0,192.168.1.1",
                                                 "STATIC,192.168.1.51,255.255.255.0,192.168.1.1"}
                                  << QStringList{"Line3-3-02A5C0000009", "Line3-1-02A5C0000001",
                                                 "Line3-2-02A5C0000002"};
    QTest::newRow("a gateway given") << "10.0.0.10/8"
                                     << "10.0.0.254"
                                     << QStringList{"STATIC,10.0.0.12,255.0.0.0,10.0.0.254",
                                                    "STATIC,10.0.0.10,255.0.0.0,10.0.0.254",
                                                    "STATIC,10.0.0.11,255.0.0.0,10.0.0.254"}
                                     << QStringList{};
    // Three addresses from .253 would be .253, .254 and .255, but .255 is the broadcast address of
    // this /24, so the last one does not fit.
    QTest::newRow("past the subnet")
        << "192.168.1.253/24" << QString()
        << QStringList{"3 addresses from 192.168.1.253 run past the subnet 192.168.1.0/24"}
        << QStringList{};
    // The three modules would take .50, .51 and .52, and the second of these is the gateway.
    QTest::newRow("over the gateway")
        << "192.168.1.50/24"
        << "192.168.1.51" << QStringList{"include the gateway 192.168.1.51"} << QStringList{};
    // In MAC order 01 gets .3, 02 gets .4 and 09 gets .5. That last address is held by
    // 02A5C0000007, which is not among the modules of the job.
    QTest::newRow("held by another module")
        << "127.0.0.3/8" << QString()
        << QStringList{"127.0.0.5 for 02A5C0000009 is in use by the module 02A5C0000007"}
        << QStringList{};
    // The lowest MAC gets the first address, .90. Its holder is listed with an empty MAC, which is
    // how this PC is told from a module.
    QTest::newRow("held by this PC") << "127.0.0.90/8" << QString()
                                     << QStringList{"127.0.0.90 for 02A5C0000001 is in use by "
                                                    "this PC"}
                                     << QStringList{};
}

void TstJobsSheet::sequence()
{
    QFETCH(QString, first);
    QFETCH(QString, gateway);
    QFETCH(QStringList, wann);
    QFETCH(QStringList, names);
    TEachOwnRequest request;
    QString error;
    request.bAddresses = true;
    QVERIFY2(ParseAddressSequence(first, gateway, request.Addresses, error), qPrintable(error));
    request.sNameTemplate = names.isEmpty() ? QString() : "Line3-{n}-{mac}";
    // The highest MAC stands first and is the only one with colons, so the plan has to sort by the
    // MAC itself and write it plain into the names.
    const std::vector<TJobModule> modules{module("127.0.0.3", "02:a5:c0:00:00:09"),
                                          module("127.0.0.4", "02A5C0000001"),
                                          module("127.0.0.5", "02A5C0000002")};
    // The module now at .3 may be given .3 again; .5 is another's while it is there.
    const std::vector<TAddressHolder> holders{
        {"127.0.0.3", "02A5C0000009"}, {"127.0.0.5", "02A5C0000007"}, {"127.0.0.90", QString()}};
    std::vector<TModuleValues> values;
    QStringList rows;
    const bool ok =
        PlanModuleValues(modules, request, holders, {{0x7F000001, 8}}, values, rows, error);
    // A refused plan is judged by its message alone; the values are not looked at, as nothing may
    // be sent from them.
    if (wann.size() == 1) {
        QVERIFY(!ok);
        QVERIFY2(error.contains(wann.first()), qPrintable(error));
        return;
    }
    QVERIFY2(ok, qPrintable(error));
    // Results come back in the order the modules were given, although numbers were handed out by
    // MAC: values[0] belongs to 02A5C0000009 and holds the third address.
    for (size_t i = 0; i < modules.size(); ++i) {
        QCOMPARE(valueOf(values[i].Settings, "WANN"), wann.at(int(i)));
        if (!names.isEmpty())
            QCOMPARE(valueOf(values[i].Settings, "MID"), names.at(int(i)));
        // Outside 127/8: each would drop out of reach, and is told so before anything is sent.
        QCOMPARE(values[i].sNote.contains("outside every local subnet"), true);
    }
}

void TstJobsSheet::sameAcrossModules()
{
    // The last number differs in all three settings, so a match cannot depend on it.
    const TJobSetting a{"WANN", "STATIC,192.168.1.50,255.255.255.0,192.168.1.1", 2};
    const TJobSetting b{"WANN", "STATIC,192.168.1.51,255.255.255.0,192.168.1.1", 3};
    // Another mask or gateway does not make one address two.
    const TJobSetting aAgain{"WANN", "static,192.168.1.50,255.255.0.0,192.168.0.1", 4};
    // Each inner list holds the settings of one module, and an empty answer means that nothing is
    // shared.
    QCOMPARE(SameAcrossModules({{a}, {b}}), QString());
    // Two of the three modules share the address, so the count is 2, not 3. The message quotes the
    // setting that came first, not the later one in small letters.
    QVERIFY(SameAcrossModules({{a}, {b}, {aAgain}})
                .startsWith("AT+WANN=STATIC,192.168.1.50,255.255.255.0,192.168.1.1 would give 2 "
                            "modules the same static address"));
    // Quotes around a name are only a way of writing it, so these two modules would end up with
    // one name.
    QVERIFY(SameAcrossModules({{{"MID", "Line3-1", 2}}, {{"MID", "\"Line3-1\"", 3}}})
                .contains("the same name"));
    // DHCP carries no address of the module's own.
    QCOMPARE(SameAcrossModules({{{"WANN", "DHCP,0.0.0.0,0.0.0.0,0.0.0.0", 2}},
                                {{"WANN", "DHCP,0.0.0.0,0.0.0.0,0.0.0.0", 3}}}),
             QString());
}

QTEST_GUILESS_MAIN(TstJobsSheet)
#include "tst_jobs_sheet.moc"
