/*
 * Checks how settings text becomes a HostSettings value and how a dialog's last entries reach the
 * next dialog. The plain tests put a file into a temporary folder, call HostSettings::Load and
 * compare the fields, the permissions left on disk or the text of the exception. The fixture tests
 * open dialogs of a HostSession over a copy of the sample database, with a headless backend giving
 * the queued answers. There the values travel through a file from a closed dialog to the next one
 * opened, so the order of closing and opening matters.
 */
#include "HostSettings.h"

#include "AppFixture.h"
#include "Exceptions.h"
#include "Forms.h"
#include "HeadlessBackend.h"
#include "HostSession.h"
#include "StdCtrls.h"
#include "UserInput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Truncate lets a test call this again on the same file without leftovers of the earlier text. The
// text is flushed when f goes out of scope, so a Load after the call sees all of it. The folder
// has to exist already.
void writeSettings(const QString& file, const QByteArray& text)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// Gives the error text of a Load that is expected to fail. A Load that succeeds gives an empty
// string, in which no expected word is found, so wrongly accepted settings fail the caller's
// checks too.
std::string messageOf(const QString& file)
{
    try {
        HostSettings::Load(file);
    } catch (const Exception& e) {
        return AnsiToUtf8(e.Message());
    }
    return {};
}

TEST(HostSettings, BranchCodesTakeTheirStoredForm)
{
    struct CodeCase {
        const char* given;
        const char* stored;
    };
    // Blanks around the code are dropped before zeros fill it up to four places: " 10 " becomes
    // "10", then "0010". Four is a minimum and not a cut, so "00001" keeps its five digits, and an
    // empty code becomes "0000".
    const CodeCase cases[] = {{"2", "0002"}, {" 10 ", "0010"}, {"0001", "0001"}, {"00001", "00001"}, {"", "0000"}};
    for (const CodeCase& c : cases)
        EXPECT_EQ(StoredBranchCode(QString::fromUtf8(c.given)), c.stored) << c.given;
}

// The file may hold the database password: the owner's only, in a folder of the owner's only.
TEST(HostSettings, TheFirstFileIsTheOwnersOnly)
{
    QTemporaryDir dir;
    // Neither the subfolder nor the file exists yet, so Load has to create both before their
    // permissions can be compared.
    const QString file = dir.filePath("ped03400/pedhost.ini");
    const HostSettings s = HostSettings::Load(file);
    EXPECT_EQ(s.BranchCode, "0001");
    // Qt reports the rights of the owner and those of the current user as separate flags, so an
    // exact match needs both sets. Together they mean 0600 for the file and 0700 for its folder.
    EXPECT_EQ(QFileInfo(file).permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    EXPECT_EQ(QFileInfo(QFileInfo(file).path()).permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                                   QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

TEST(HostSettings, AnEmptyDatabasePathIsTheDefault)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("pedhost.ini");
    {
        // The inner block closes the file before Load runs; until then the text may still sit in
        // QFile's buffer.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Database]\nPath=\nKind=firebird\n");
    }
    EXPECT_EQ(HostSettings::Load(file).Database.Path, HostSettings::DefaultDatabasePath());
}

TEST(HostSettings, AFileWithAPasswordIsClosedToOthers)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("pedhost.ini");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Database]\nPassword=secret\n[Branch]\nCode=3\n");
    }
    // Starts from 0644, so Load has to tighten a file it finds, not just one it creates. The
    // branch code checked below shows that the contents are still read.
    ASSERT_TRUE(
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    const HostSettings s = HostSettings::Load(file);
    EXPECT_EQ(s.BranchCode, "0003");
    EXPECT_FALSE(QFileInfo(file).permissions() & (QFile::ReadGroup | QFile::ReadOther));
}

TEST(HostSettings, AFileThatCannotBeReadIsAnErrorNamingIt)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("pedhost.ini");
    // Makes a folder at the very path of the settings file. Opening it as a file fails for every
    // user, whereas removed read permission would not stop root.
    ASSERT_TRUE(QDir().mkpath(file));
    try {
        HostSettings::Load(file);
        FAIL() << "a folder in the file's place was read as settings";
    } catch (const EReadError& e) {
        EXPECT_NE(AnsiToUtf8(e.Message()).find(file.toStdString()), std::string::npos) << AnsiToUtf8(e.Message());
        EXPECT_FALSE(e.Detail().empty());
    }
}

TEST(HostSettings, TypedValuesAreReadAndTheirDefaultsHold)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("pedhost.ini");
    // With nothing but the path given, the other fields show their defaults.
    writeSettings(file, "[Database]\nPath=/x/y.db\n");
    const HostSettings defaults = HostSettings::Load(file);
    EXPECT_EQ(defaults.Database.Port, 0);
    EXPECT_EQ(defaults.Database.Timeout, 15);
    EXPECT_FALSE(defaults.Bound);
    EXPECT_TRUE(defaults.EnterMovesFocus);
    EXPECT_FALSE(defaults.RememberValues);
    // Each value here differs from its default, such as port 3051 against 0 and timeout 40 against
    // 15, so a key that was ignored would show. TRUE, false and 1 also cover the accepted
    // spellings of a yes or no.
    writeSettings(file, "[Database]\nPath=/x/y.db\nKind=SQLite\nPort=3051\nTimeout=40\n"
                        "[Branch]\nBound=TRUE\n[Interface]\nEnterMovesFocus=false\nRememberValues=1\n");
    const HostSettings s = HostSettings::Load(file);
    EXPECT_EQ(s.Database.Kind, DatabaseKind::SQLite);
    EXPECT_EQ(s.Database.Port, 3051);
    EXPECT_EQ(s.Database.Timeout, 40);
    EXPECT_TRUE(s.Bound);
    EXPECT_FALSE(s.EnterMovesFocus);
    EXPECT_TRUE(s.RememberValues);
}

TEST(HostSettings, AValueNotOfItsKeysTypeIsAnErrorNamingFileKeyAndValue)
{
    struct WrongCase {
        const char* text;
        const char* key;
        const char* value;
    };
    // The numeric rows cover text that is no number, a port above 65535, a timeout that is not
    // positive and one too large for a 32-bit integer.
    const WrongCase cases[] = {
        {"[Branch]\nBound=talvez\n", "Branch/Bound", "talvez"},
        {"[Database]\nPort=abc\n", "Database/Port", "abc"},
        {"[Database]\nPort=70000\n", "Database/Port", "70000"},
        {"[Database]\nKind=oracle\n", "Database/Kind", "oracle"},
        {"[Database]\nTimeout=0\n", "Database/Timeout", "0"},
        {"[Database]\nTimeout=-5\n", "Database/Timeout", "-5"},
        {"[Database]\nTimeout=99999999999\n", "Database/Timeout", "99999999999"},
        {"[Interface]\nEnterMovesFocus=sim\n", "Interface/EnterMovesFocus", "sim"},
        {"[Interface]\nRememberValues=yes please\n", "Interface/RememberValues", "yes please"},
        // An unquoted comma splits the value: refused, not read as an empty path.
        {"[Database]\nPath=/home/a,b/x.fdb\n", "Database/Path", "/home/a,b/x.fdb"},
    };
    QTemporaryDir dir;
    const QString file = dir.filePath("pedhost.ini");
    for (const WrongCase& c : cases) {
        // The valid path comes first, so the row's own text is the one thing to complain about.
        // The last row gives Path a second time, and the message has to name that later value.
        writeSettings(file, QByteArray("[Database]\nPath=/x/y.fdb\n") + c.text);
        const std::string message = messageOf(file);
        for (const std::string& word : {file.toStdString(), std::string(c.key), "'" + std::string(c.value) + "'"})
            EXPECT_NE(message.find(word), std::string::npos) << c.text << " -> " << message;
    }
    // A huge value is named shortened.
    writeSettings(file, "[Branch]\nBound=" + QByteArray(100000, 'y') + "\n");
    const std::string message = messageOf(file);
    // The message gives the length in place of the whole text; the size limit below leaves room
    // for the file's path but not for the value.
    EXPECT_NE(message.find("100000 caracteres"), std::string::npos) << message.substr(0, 300);
    EXPECT_LT(message.size(), 1000u);
}

// A FIFO would hold the start until someone wrote to it; a device is no settings file either.
TEST(HostSettings, AFileThatIsNoPlainFileIsRefusedUnread)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo.ini"), device = dir.filePath("device.ini");
    // Opening a FIFO to read blocks until a writer appears, so Load has to look at the kind of
    // file before it opens it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Reading /dev/zero never reaches an end, so a Load that went through this link would not
    // return.
    ASSERT_TRUE(QFile::link("/dev/zero", device));
    for (const QString& file : {fifo, device}) {
        const std::string message = messageOf(file);
        EXPECT_NE(message.find(file.toStdString()), std::string::npos) << message;
    }
}

// Interface/RememberValues: a new dialog of the window gets the dates and the client choice the
// last one was closed with, as typed; without it the dialog opens empty.
class RememberedValuesTest : public ::testing::Test {
protected:
    RememberedValuesTest()
    {
        TestApplication();
        // EXPECT is used because gtest's ASSERT macros return from the function, which a
        // constructor does not allow. The copy keeps the sample database out of the tests' reach.
        EXPECT_TRUE(QFile::copy(SampleDatabase(), dir_.filePath("x.fdb")));
        HostSettings settings;
        settings.Database.Kind = DatabaseKind::Firebird;
        settings.Database.Path = dir_.filePath("x.fdb");
        settings.ReportDirectory = ReportDirectory();
        settings.CreateIfMissing = false;
        session_ = std::make_unique<HostSession>(settings, backend_);
    }
    // Ends the session while the backend it was built with and the folder holding its database
    // still exist.
    ~RememberedValuesTest() override { session_.reset(); }
    // The pointer serves until the dialog is closed; the tests then call this again for a new one.
    TCustomForm* open()
    {
        session_->OpenDialog();
        return session_->Dialog();
    }
    // A component of another type than T comes back as null.
    template <typename T> static T* find(TCustomForm* dialog, const char* name)
    {
        return dynamic_cast<T*>(dialog->FindComponent(name));
    }
    static AnsiString text(TCustomForm* dialog, const char* name) { return find<TCustomEdit>(dialog, name)->Text(); }

    QTemporaryDir dir_;
    THeadlessBackend backend_;
    std::unique_ptr<HostSession> session_;
};

TEST_F(RememberedValuesTest, TheLastDatesAndClientChoiceComeBackWhenAsked)
{
    // The state folder does not exist yet, so saving the values has to create it.
    const QString file = dir_.filePath("state/dialog-values.ini");
    session_->RememberValuesIn(file);
    TCustomForm* first = open();
    ASSERT_NE(first, nullptr);
    // An empty date field still shows the slashes of its mask, with blanks for the digits.
    EXPECT_EQ(text(first, "depDtPedIni"), "  /  /    ");
    User::Type(find<TCustomEdit>(first, "depDtPedIni"), "01/02/2026");
    User::Type(find<TCustomEdit>(first, "depDtPedFin"), "28/02/2026");
    User::Click(find<TRadioButton>(first, "rbtListaCliente"));
    // Queued before the click, because the picker takes its answer while the click is being
    // handled.
    backend_.Queue(TAnswer::MakePick({"000003", "000010"}));
    User::Click(find<TControl>(first, "btnCliente"));
    User::Close(first);
    ASSERT_FALSE(session_->DialogCreated());
    ASSERT_TRUE(QFileInfo(file).isFile());

    TCustomForm* second = open();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(text(second, "depDtPedIni"), "01/02/2026");
    EXPECT_EQ(text(second, "depDtPedFin"), "28/02/2026");
    EXPECT_TRUE(find<TRadioButton>(second, "rbtListaCliente")->Checked());
    // The picked codes return without a second pick, each closed by a semicolon and the list
    // opened by one.
    EXPECT_EQ(session_->ClientList(), ";000003;000010;");
    EXPECT_EQ(ControlName(second->ActiveControl()), "medCdFilial");
    EXPECT_TRUE(backend_.Messages().empty());

    // A date that is no date is not kept; the other still is.
    User::Click(find<TRadioButton>(second, "rbtTodosCliente"));
    // Cleared first, so that no part of the restored 01/02/2026 is left behind the new, impossible
    // day.
    User::Clear(find<TCustomEdit>(second, "depDtPedIni"));
    User::Type(find<TCustomEdit>(second, "depDtPedIni"), "31/02");
    User::Close(second);
    TCustomForm* third = open();
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(text(third, "depDtPedIni"), "  /  /    ");
    EXPECT_EQ(text(third, "depDtPedFin"), "28/02/2026");
    EXPECT_TRUE(find<TRadioButton>(third, "rbtTodosCliente")->Checked());
}

TEST_F(RememberedValuesTest, WithoutTheSettingTheDialogOpensEmpty)
{
    const QString file = dir_.filePath("dialog-values.ini");
    // Well-formed values lie ready, but the session is never told of the file, so they must not
    // reach the dialog.
    writeSettings(file, "[Dialog]\nFrom=01/02/2026\nTo=28/02/2026\nClients=Lista\n");
    TCustomForm* dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(text(dialog, "depDtPedIni"), "  /  /    ");
    EXPECT_TRUE(find<TRadioButton>(dialog, "rbtTodosCliente")->Checked());
    User::Close(dialog);
    // Closing must not save either: the file keeps its length.
    EXPECT_EQ(QFileInfo(file).size(), QByteArray("[Dialog]\nFrom=01/02/2026\nTo=28/02/2026\nClients=Lista\n").size());
}

} // namespace
