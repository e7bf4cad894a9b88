// The host's data module and its connections.
#include "Connections_p.h"
#include "OrvFixture.h"

#include <QFile>

namespace {

// Each kind must open one of the module's two connections and leave the other closed. Deleting the
// module must clear both the global pointer and the registry entry, since a second module is
// refused while one exists and the next pass of the loop creates its own.
TEST_F(OrvTest, TheDataModuleConnectsExactlyOnePathAndIsAGlobalModule)
{
    struct Case {
        DatabaseKind kind;
        bool firebird;
        TSqlDialect dialect;
    };
    // The SQLite file is expected to speak the Oracle dialect, the same pairing that the driver
    // table of the Dialect test holds for QSQLITE.
    for (const Case c :
         {Case{DatabaseKind::Firebird, true, sdInterBase}, Case{DatabaseKind::SQLite, false, sdOracle}}) {
        TdtmDBGeral* module = ConnectSample(c.kind);
        EXPECT_EQ(dtmDBGeral, module);
        EXPECT_EQ(FindGlobalModule("dtmDBGeral"), module);
        EXPECT_EQ(module->dtbGeral->Connected(), c.firebird);
        EXPECT_EQ(module->adcGeral->Connected(), !c.firebird);
        EXPECT_EQ(module->ibtGeral->DefaultDatabase(), module->dtbGeral);
        EXPECT_EQ(module->dtbGeral->CharacterSet(), "WIN1252");
        // The two members have different pointer types, so one is cast to the common base to give
        // the conditional a single type.
        TCustomConnection* used = c.firebird ? static_cast<TCustomConnection*>(module->dtbGeral) : module->adcGeral;
        EXPECT_EQ(used->Dialect(), c.dialect);
        EXPECT_TRUE(QtDatabase(*used).isOpen());
        // Naming another database does not help: one living module is enough for the second to be
        // refused.
        EXPECT_THROW(CreateDataModule(SampleDatabase(c.kind, "second")), EInvalidOperation);
        delete module;
        EXPECT_EQ(dtmDBGeral, nullptr);
        EXPECT_EQ(FindGlobalModule("dtmDBGeral"), nullptr);
    }
}

// Two causes, a missing file and a file of another kind, are tried with both engines. Each must
// end in EDatabaseUnusable with nothing left behind, so that the next case starts from the same
// state.
TEST_F(OrvTest, ADatabaseThatCannotBeOpenedGivesAClearErrorAndNoModule)
{
    const DatabaseSettings good = SampleDatabase(DatabaseKind::SQLite);
    const QString notADatabase = good.Path + ".txt";
    {
        // The inner block closes the file, and so writes it out, before an engine tries to open
        // it.
        QFile file(notADatabase);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    }
    struct Case {
        DatabaseKind kind;
        QString path;
        const char* why; // part of the message, lower case
    };
    // The texts are compared with the details in lower case, so they must be written in lower case
    // here.
    const Case cases[] = {
        {DatabaseKind::SQLite, good.Path + ".missing", "the file does not exist"},
        {DatabaseKind::Firebird, good.Path + ".missing", "the file does not exist"},
        {DatabaseKind::SQLite, notADatabase, "not a database"},
        {DatabaseKind::Firebird, notADatabase, "database"},
    };
    for (const Case& c : cases) {
        DatabaseSettings settings;
        settings.Kind = c.kind;
        settings.Path = c.path;
        settings.Password = "s3cr3t";
        try {
            CreateDataModule(settings);
            // Reached only when no exception came. It records the failure and lets the loop go on
            // to the remaining cases.
            ADD_FAILURE() << c.path.toStdString() << ": no error";
        } catch (const EDatabaseUnusable& e) {
            // The sentence names the database; the driver's text, with the component, is the detail.
            const AnsiString message = e.Message(), details = e.Detail();
            EXPECT_NE(message.find(FromQString(c.path)), AnsiString::npos) << message;
            EXPECT_NE(details.find(c.kind == DatabaseKind::Firebird ? "dtbGeral" : "adcGeral"), AnsiString::npos)
                << details;
            EXPECT_NE(LowerCase(details).find(c.why), AnsiString::npos) << details;
            // Both texts are joined so that one search shows the password in neither the sentence
            // nor the detail.
            EXPECT_EQ((message + details).find("s3cr3t"), AnsiString::npos) << message;
        }
        // A half-built module must not stay registered or owned by the application, or the next
        // CreateDataModule would meet it.
        EXPECT_EQ(FindGlobalModule("dtmDBGeral"), nullptr);
        EXPECT_EQ(Application->ComponentCount(), 0);
    }
    EXPECT_FALSE(QFile::exists(good.Path + ".missing")) << "SQLite must not create a missing file";
}

// Follows one query through a disconnect and a reconnect. Closing the connection closes the open
// query, opening it then fails with an error that names the query, and after the reconnect the
// same object works again.
TEST_F(OrvTest, DisconnectingClosesTheQueriesAndAClosedConnectionIsNamed)
{
    TdtmDBGeral* module = ConnectSample(DatabaseKind::Firebird);
    auto* query = ReadForm(kFilialObjects)->Get<TADOIBQuery>("qryFilial");
    query->ParamByName("P_TCDFILIAL")->SetAsString("T");
    query->Open();
    // The query must have rows at the start, otherwise the checks after the disconnect would prove
    // little.
    ASSERT_FALSE(query->IsEmpty());

    module->dtbGeral->SetConnected(false);
    EXPECT_FALSE(query->Active());
    try {
        query->Open();
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "qryFilial: its database is not connected");
    }
    module->dtbGeral->SetConnected(true);
    // The parameter is not set again: the value given before the disconnect still serves, and the
    // four rows come back.
    query->Open();
    EXPECT_EQ(Rows(*query, {"CDFILIAL"}).size(), 4u);
}

// The engine's own probe: a database replaced under the open connection by an empty file
// cannot be read; a sound one can.
TEST_F(OrvTest, CanBeReadTellsASoundDatabaseFromOneEmptiedUnderTheConnection)
{
    for (DatabaseKind kind : {DatabaseKind::Firebird, DatabaseKind::SQLite}) {
        TdtmDBGeral* module = ConnectSample(kind);
        TCustomConnection* used = kind == DatabaseKind::Firebird ? static_cast<TCustomConnection*>(module->dtbGeral)
                                                                 : module->adcGeral;
        EXPECT_TRUE(used->CanBeRead()) << (kind == DatabaseKind::Firebird ? "Firebird" : "SQLite");
        // The module goes at the end of each pass because only one may exist at a time; the SQLite
        // module further down needs the place as well.
        delete module;
    }
    const DatabaseSettings settings = SampleDatabase(DatabaseKind::SQLite, "emptied");
    TdtmDBGeral* module = CreateDataModule(settings);
    QFile file(settings.Path);
    // Opening with Truncate cuts the file to zero bytes in place while the module still has it
    // open. The connection has not been closed, so CanBeRead must really try the file and not just
    // report the open state.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.close();
    EXPECT_FALSE(module->adcGeral->CanBeRead());
}

// The time limit of server reads: 15 s unless set, from a description too; a local file has none.
TEST_F(OrvTest, TheTimeoutIsASettingOfTheConnectionAndNoneOnALocalFile)
{
    // One connection sets the limit in its description and the other leaves it out, so both the
    // stored value and the default are seen.
    TTestForm* form = ReadForm("object dbServidor: TIBDatabase\n"
                               "  Timeout = 40\n"
                               "end\n"
                               "object adcPadrao: TADOConnection\n"
                               "end\n");
    EXPECT_EQ(form->Get<TIBDatabase>("dbServidor")->Timeout(), 40);
    auto* standard = form->Get<TADOConnection>("adcPadrao");
    EXPECT_EQ(standard->Timeout(), 15);
    try {
        // Zero is a legal value meaning no limit, so the first refused number is -1.
        standard->SetTimeout(-1);
        ADD_FAILURE() << "a negative time limit was taken";
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), "adcPadrao: Timeout must be 0 (no limit) or more seconds, not -1");
    }
    TdtmDBGeral* module = ConnectSample(DatabaseKind::Firebird);
    // The setting and its effect are two values: Timeout keeps its 15, while ReadTimeout gives the
    // limit in force, here 0 for none.
    EXPECT_EQ(module->dtbGeral->Timeout(), 15);
    EXPECT_EQ(module->dtbGeral->ReadTimeout(), 0); // an embedded file cannot stop answering
}

// A driver made for one engine settles the dialect by itself. QODBC can lead to many engines, so
// it yields only sdGeneric, and the name the database reports has to decide.
TEST(Dialect, LearnedFromTheDriverOrTheDatabasesOwnName)
{
    EXPECT_EQ(DialectOfDriver("QIBASE"), sdInterBase);
    EXPECT_EQ(DialectOfDriver("QOCI"), sdOracle);
    EXPECT_EQ(DialectOfDriver("QSQLITE"), sdOracle);
    EXPECT_EQ(DialectOfDriver("QODBC"), sdGeneric);
    struct Case {
        const char* name;
        TSqlDialect dialect;
    };
    // The product is recognised inside a longer text with edition and version. An unknown or empty
    // name falls back to sdGeneric without an error.
    const Case cases[] = {
        {"Microsoft SQL Server 2019 (RTM) - 15.0.2000.5 (X64)", sdMSSQL},
        {"Oracle Database 19c Enterprise Edition Release 19.0.0.0.0 - Production", sdOracle},
        {"Firebird 3.0", sdInterBase},
        {"PostgreSQL 15.3 on x86_64-pc-linux-gnu", sdGeneric},
        {"", sdGeneric},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DialectOfDbmsName(c.name), c.dialect) << c.name;
    EXPECT_EQ(DialectFromName("mssql"), sdMSSQL);
    // A dialect asked for by name is treated more strictly than one detected: lower case is
    // accepted, but an unknown name throws instead of becoming sdGeneric.
    EXPECT_THROW(DialectFromName("Sybase"), EInvalidOperation);
}

} // namespace
