/*
 * Drives the host program with short text scripts and checks its exit status, its error text and
 * the JSON events it prints. A test passes a script to RunScript, or to Run when the script comes
 * through standard input, and reads the returned HostRun as a list of events. Script lines run in
 * order, so the answer to a picker or a message has to be queued before the line that opens it.
 * Lines such as "open" and "type" print no event of their own, so the number of events also shows
 * that no unexpected message or picker came up.
 */
#include "AppFixture.h"

#include "Database.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <sys/stat.h>

namespace {

// Keeps the nine permission bits and drops the file type and the set-id bits: a plain file's
// 0100600 comes back as 0600. A failed stat gives 0, which cannot match the nonzero modes expected
// below.
unsigned ModeOf(const QString& path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 0;
}

// Decodes a literal as UTF-8, so that accented texts such as "até" compare equal to what the JSON
// events carry.
QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// One control's expected look, matched by name against the "controls" of a state event.
struct ControlCase {
    const char* name;
    // Null leaves the text unchecked, as for the two date fields; an empty string is still
    // compared.
    const char* text;
    bool enabled;
};

// What the dialog shows as it opens on the host's branch 0001 (the date fields' look is the date edit's).
const ControlCase kOpened[] = {
    {"lblFilial", "Filial", true},
    {"medCdFilial", "0001", true},
    {"btnFilial", "", true},
    {"edtNmFilial", "Matriz", false},
    {"grbDataPedido", "Data Pedido", true},
    {"lblDeVenda", "de", true},
    {"lblAteVenda", "até", true},
    {"depDtPedIni", nullptr, true},
    {"depDtPedFin", nullptr, true},
    {"grbCliente", "Cliente", true},
    {"rbtTodosCliente", "Todos", true},
    {"rbtListaCliente", "Lista", true},
    {"btnCliente", "", false},
    {"lblCodTela", "PED03400", true},
    {"lblCodRel", "Ped03400", true},
    {"cbbReportNames", "Pedido Parcialmente Atendido", true},
};

// Eleven script lines give five events: state, picker, report, report, state. The test then goes
// through them by position.
TEST_F(PedhostTest, AScriptedSessionFromOpeningToAPreviewPrintsWhatTheUserSaw)
{
    // The order matters: btnCliente is disabled at opening, so rbtListaCliente is clicked first,
    // and the pick is queued before the click that opens the picker. The second preview repeats
    // the first with only the client choice changed, which lets the two row counts be compared.
    const HostRun run = RunScript("open\n"
                                  "state\n"
                                  "type depDtPedIni 01/01/2026\n"
                                  "type depDtPedFin 30/11/2026\n"
                                  "click rbtListaCliente\n"
                                  "answer pick 000003,000010\n"
                                  "click btnCliente\n"
                                  "click sbtPreview\n"
                                  "click rbtTodosCliente\n"
                                  "click sbtPreview\n"
                                  "state\n");
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.isEmpty()) << run.Err.toStdString();
    const std::vector<QJsonObject> events = run.Events();
    // Stops the test on a wrong count, because the checks below index events 0 to 4 directly.
    ASSERT_EQ(events.size(), 5u) << run.Out.toStdString();
    const QStringList kinds = {"state", "picker", "report", "report", "state"};
    for (size_t i = 0; i < events.size(); ++i)
        EXPECT_EQ(events[i]["event"].toString(), kinds[static_cast<int>(i)]) << i;

    const QJsonObject& opened = events[0];
    EXPECT_EQ(opened["focus"].toString(), "medCdFilial");
    // Comparing with a QJsonValue asks for a real boolean. toBool() would read a missing key as
    // false and let the "false" checks pass without one.
    EXPECT_EQ(opened["boIdCriado"], QJsonValue(true));
    EXPECT_EQ(opened["stListaCliente"].toString(), "");
    // The default of -1 makes a missing "cursor" fail; a plain toInt() would give 0 and pass.
    EXPECT_EQ(opened["cursor"].toInt(-1), 0);
    for (const ControlCase& c : kOpened) {
        const QJsonObject control = ControlState(opened, c.name);
        // Without this stop, a control that is not found would still pass the text check wherever
        // the expected text is empty, since a missing JSON value reads as "".
        ASSERT_FALSE(control.isEmpty()) << c.name;
        if (c.text) {
            EXPECT_EQ(control["text"].toString(), u(c.text)) << c.name;
        }
        EXPECT_EQ(control["enabled"], QJsonValue(c.enabled)) << c.name;
    }
    EXPECT_EQ(ControlState(opened, "rbtTodosCliente")["checked"], QJsonValue(true));
    EXPECT_EQ(ControlState(opened, "rbtListaCliente")["checked"], QJsonValue(false));

    const QJsonObject& picker = events[1];
    EXPECT_EQ(picker["title"].toString(), "Cliente");
    // The sample's whole client table; the next test adds codes 201 to 600 on top of these 200.
    EXPECT_EQ(picker["rows"].toInt(), 200);
    EXPECT_EQ(picker["focus"].toString(), "rbtListaCliente");
    EXPECT_EQ(picker["list"].toString(), ""); // nothing picked before

    const QJsonObject& listed = events[2];
    EXPECT_EQ(listed["action"].toString(), "preview");
    EXPECT_EQ(listed["report"].toString(), "Pedido Parcialmente Atendido");
    // The whole object is compared, so a surplus parameter fails as well as a wrong one. The
    // picked codes 000003,000010 arrive with a semicolon before the first and after each:
    // ";000003;000010;".
    EXPECT_EQ(listed["params"].toObject(), (QJsonObject{{"P_CDFILIAL", "0001"},
                                                        {"P_DTPEDINI", "01/01/2026"},
                                                        {"P_DTPEDFIN", "30/11/2026"},
                                                        {"L_CLIENTE", ";000003;000010;"}}));
    EXPECT_GT(listed["rows"].toInt(), 0);

    // "Todos" again: every client, so more rows than the two picked ones give.
    const QJsonObject& all = events[3];
    EXPECT_EQ(all["params"].toObject()["L_CLIENTE"].toString(), "T");
    EXPECT_EQ(all["params"].toObject()["P_CDFILIAL"].toString(), "0001");
    EXPECT_GT(all["rows"].toInt(), listed["rows"].toInt());

    const QJsonObject& after = events[4];
    EXPECT_EQ(after["stListaCliente"].toString(), ";000003;000010;"); // kept under "Todos"
    // The button follows the radio buttons: the click on rbtTodosCliente disabled it again.
    EXPECT_EQ(ControlState(after, "btnCliente")["enabled"], QJsonValue(false));
    EXPECT_EQ(ControlState(after, "depDtPedIni")["text"].toString(), "01/01/2026");
    EXPECT_EQ(ControlState(after, "depDtPedFin")["text"].toString(), "30/11/2026");
}

// 600 clients picked, more than any text column of the database holds, reach the report.
TEST_F(PedhostTest, SixHundredPickedClientsGiveAPreviewWithRowsAndNoMessage)
{
    {
        // The inner block ends the life of the query and the connection handle before
        // removeDatabase is called. Qt warns about a connection still in use if either one
        // outlives that call.
        DatabaseSettings settings;
        settings.Path = DatabasePath();
        QSqlDatabase db = OpenDatabase(settings, "more_clients");
        QSqlQuery insert(db);
        ASSERT_TRUE(insert.prepare("INSERT INTO CLIENTE (CDCLIENTE, NRINSJURCLIE, NMRAZSOCCLIE, IDTPIJURCLIE) "
                                   "VALUES (?, ?, ?, 'J')"));
        // Adds 400 clients. The code is padded to 6 digits and the registration number to 14: 201
        // becomes "000201" and "00000000000201".
        for (int i = 201; i <= 600; ++i) {
            insert.bindValue(0, QString::number(i).rightJustified(6, u'0'));
            insert.bindValue(1, QString::number(i).rightJustified(14, u'0'));
            insert.bindValue(2, QStringLiteral("Cliente %1").arg(i));
            ASSERT_TRUE(insert.exec()) << insert.lastError().text().toStdString();
        }
        // Closed before the host process opens the same file.
        db.close();
    }
    QSqlDatabase::removeDatabase("more_clients");
    // Codes 000001 to 000600, which take in the sample's own clients as well as the added ones.
    QStringList codes;
    for (int i = 1; i <= 600; ++i)
        codes << QString::number(i).rightJustified(6, u'0');
    const HostRun run = RunScript("open\n"
                                  "type depDtPedIni 01/01/2026\n"
                                  "type depDtPedFin 30/11/2026\n"
                                  "click rbtListaCliente\n"
                                  "answer pick " +
                                  codes.join(',') +
                                  "\n"
                                  "click btnCliente\n"
                                  "click sbtPreview\n");
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.isEmpty()) << run.Err.toStdString();
    const std::vector<QJsonObject> events = run.Events();
    // A list too long for some step on the way would be expected to show up as a message, so the
    // script queues no answer for one.
    EXPECT_TRUE(EventsOf(events, "message").empty()) << run.Out.toStdString();
    // Shows that the inserted rows reached the host: 200 from the sample and 400 added.
    EXPECT_EQ(FirstEvent(events, "picker")["rows"].toInt(), 600);
    const QJsonObject report = FirstEvent(events, "report");
    // One leading semicolon, then six digits and a semicolon for each client: 1 + 600 * 7 = 4201
    // characters, so nothing was cut off.
    EXPECT_EQ(report["params"].toObject()["L_CLIENTE"].toString().size(), 1 + 600 * 7);
    EXPECT_GT(report["rows"].toInt(), 0);
}

// One way of leaving the branch field. The two cases end on different controls, so the focus named
// in the message event shows where the focus had really gone.
struct LeaveCase {
    const char* leave;   // the line that moves the focus out of the branch field
    const char* movedTo; // the control that holds the focus while the message shows
};

// The branch is checked when its field loses the focus. The message therefore appears with the
// focus already on the next control, and once it is answered the focus goes back to the field.
TEST_F(PedhostTest, AnUnknownBranchIsReportedWithTheFocusMovedToAndThenTheFocusIsBack)
{
    const LeaveCase cases[] = {{"focus depDtPedIni", "depDtPedIni"}, {"key medCdFilial Tab", "rbtTodosCliente"}};
    for (const LeaveCase& c : cases) {
        // The field opens with 0001, so it is cleared before 9 is typed. "answer ok" stands before
        // the leaving line because the message opens while that line runs.
        const HostRun run = RunScript(QString("open\n"
                                              "clear medCdFilial\n"
                                              "type medCdFilial 9\n"
                                              "answer ok\n"
                                              "%1\n"
                                              "state\n")
                                          .arg(c.leave));
        ASSERT_EQ(run.ExitCode, 0) << c.leave << ": " << run.Err.toStdString();
        const std::vector<QJsonObject> events = run.Events();
        // One message and one state: moving the focus back to the field does not raise the message
        // a second time.
        ASSERT_EQ(events.size(), 2u) << c.leave << ": " << run.Out.toStdString();
        EXPECT_EQ(events[0],
                  (QJsonObject{{"event", "message"}, {"text", u("Filial não cadastrada.")}, {"focus", c.movedTo}}))
            << c.leave;
        const QJsonObject& state = events[1];
        EXPECT_EQ(state["focus"].toString(), "medCdFilial") << c.leave;
        EXPECT_EQ(ControlState(state, "medCdFilial")["text"].toString(), "0009") << c.leave; // stored form
        // The name "Matriz" from the opening is gone, so the unknown code is not shown beside
        // another branch's name.
        EXPECT_EQ(ControlState(state, "edtNmFilial")["text"].toString(), "") << c.leave;
    }
}

// The branch and the client choice are both changed before "close", so the default values in the
// second state can only come from a fresh start.
TEST_F(PedhostTest, CloseEndsTheDialogAndTheNextOpenStartsAfresh)
{
    const HostRun run = RunScript("open\n"
                                  "clear medCdFilial\n"
                                  "type medCdFilial 2\n"
                                  "click rbtListaCliente\n"
                                  "close\n"
                                  "state\n"
                                  "open\n"
                                  "state\n");
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const std::vector<QJsonObject> states = EventsOf(run.Events(), "state");
    ASSERT_EQ(states.size(), 2u) << run.Out.toStdString();
    // "state" still works with no dialog open: it prints an event with boIdCriado false, a null
    // focus and no controls.
    EXPECT_EQ(states[0]["boIdCriado"], QJsonValue(false));
    // isNull() is true only for a JSON null that is present; a missing key would be undefined and
    // fail here.
    EXPECT_TRUE(states[0]["focus"].isNull());
    EXPECT_TRUE(states[0]["controls"].toObject().isEmpty());
    EXPECT_EQ(states[1]["boIdCriado"], QJsonValue(true));
    EXPECT_EQ(states[1]["focus"].toString(), "medCdFilial");
    EXPECT_EQ(ControlState(states[1], "medCdFilial")["text"].toString(), "0001");
    EXPECT_EQ(ControlState(states[1], "rbtTodosCliente")["checked"], QJsonValue(true));
}

// No --db is given in this test, so the host has to find its database at the default place below
// the test's own data folder.
TEST_F(PedhostTest, AScriptFromStandardInputRunsOnANewSampleDatabaseInTheUsersOwnFolders)
{
    // A script invents no database: on a fresh home it says how to make one, and makes nothing.
    const QString fresh = PathOf("data/ped03400/pedidos.fdb");
    // The script itself is valid. Status 3 reports the absent database, unlike the status 2 that
    // script errors give.
    const HostRun refused = Run({"script", "-", "--reports", ReportDirectory()}, "open\n");
    EXPECT_EQ(refused.ExitCode, 3);
    EXPECT_TRUE(refused.Err.contains("pedhost db init --sample")) << refused.Err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(fresh));
    // db init makes the sample at the default place, for its owner's eyes only.
    const HostRun init = Run({"db", "init", "--sample"});
    ASSERT_EQ(init.ExitCode, 0) << init.Err.toStdString();
    const HostRun run = Run({"script", "-", "--reports", ReportDirectory()}, "# comments and blank lines are skipped\n"
                                                                             "\n"
                                                                             "open\n"
                                                                             "click rbtListaCliente\n"
                                                                             "answer pick 000200\n"
                                                                             "click btnCliente\n"
                                                                             "state\n");
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(fresh));
    // The file can be read and written by its owner alone, and the folder below can be entered by
    // its owner alone.
    EXPECT_EQ(ModeOf(fresh), 0600u);
    EXPECT_EQ(ModeOf(PathOf("data/ped03400")), 0700u);
    EXPECT_TRUE(QFileInfo::exists(PathOf("config/ped03400/pedhost.ini")));
    const std::vector<QJsonObject> events = run.Events();
    ASSERT_EQ(events.size(), 2u) << run.Out.toStdString();
    EXPECT_EQ(events[0]["rows"].toInt(), 200);
    EXPECT_EQ(events[1]["focus"].toString(), "rbtListaCliente");
    // A single pick keeps the semicolons on both sides.
    EXPECT_EQ(events[1]["stListaCliente"].toString(), ";000200;");
}

// A failing script and the place and text of the error it must report.
struct ErrorCase {
    const char* script;
    // Decides how the error names its source: "stdin", or the path of the session file.
    bool fromStandardInput;
    int line;
    const char* what;
};

TEST_F(PedhostTest, ScriptErrorsExitWithStatus2AndTheLineNumber)
{
    const ErrorCase cases[] = {
        {"open\nfoo bar\nstate\n", false, 2, "comando desconhecido 'foo'"},
        {"open\n# the comment counts as a line\nclick nope\n", false, 3, "controle desconhecido 'nope'"},
        {"open\nmenu depDtPedIni Amanhã\nstate\n", false, 2,
         "o menu não tem o item 'Amanhã'; tem 'Hoje', 'Ontem', 'Esta semana', 'Este mês', 'Mês passado', 'Últimos 30 "
         "dias', 'Este ano', 'Ano passado'"},
        {"open\nmenu medCdFilial Hoje\nstate\n", false, 2, "'medCdFilial' não tem menu de contexto"},
        {"open\nclear medCdFilial\ntype medCdFilial Z\nanswer ok\nmenu depDtPedIni Hoje\nstate\n", false, 5,
         "o foco não chegou a 'depDtPedIni' (a verificação do campo deixado o manteve lá), e o menu não abriu"},
        {"open\nclear medCdFilial\ntype medCdFilial 9\nkey medCdFilial Tab\nstate\n", true, 4,
         "nenhuma resposta na fila para a mensagem 'Filial não cadastrada.': ponha 'answer ok' antes da linha que "
         "a abre"},
    };
    for (const ErrorCase& c : cases) {
        const HostRun run = c.fromStandardInput
                                ? Run({"script", "-", "--db", DatabasePath(), "--reports", ReportDirectory()}, c.script)
                                : RunScript(c.script);
        EXPECT_EQ(run.ExitCode, 2) << c.script;
        const QString name = c.fromStandardInput ? QString("stdin") : PathOf("session.txt");
        // The whole error text is compared, up to its line end, so nothing else may be written
        // there. The last case begins "stdin:4: ".
        EXPECT_EQ(run.ErrText(), QString("%1:%2: %3\n").arg(name).arg(c.line).arg(u(c.what))) << c.script;
        EXPECT_TRUE(EventsOf(run.Events(), "state").empty()) << c.script; // nothing after the error ran
    }
}

// With --bound the branch comes from the command line and the user cannot change it.
TEST_F(PedhostTest, ABoundBranchLocksTheBranchControlsAndStillReachesTheReport)
{
    const HostRun run = RunScript("open\n"
                                  "state\n"
                                  "type depDtPedIni 01/01/2026\n"
                                  "type depDtPedFin 30/11/2026\n"
                                  "click sbtPreview\n",
                                  {"--bound", "--branch", "0003"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const std::vector<QJsonObject> events = run.Events();
    const QJsonObject state = FirstEvent(events, "state");
    for (const char* name : {"lblFilial", "medCdFilial", "btnFilial", "edtNmFilial"})
        EXPECT_EQ(ControlState(state, name)["enabled"], QJsonValue(false)) << name;
    // A disabled field cannot hold the focus, so the dialog has to start on another control than
    // in the unbound case.
    EXPECT_NE(state["focus"].toString(), "medCdFilial");
    EXPECT_EQ(ControlState(state, "medCdFilial")["text"].toString(), "0003");
    EXPECT_EQ(ControlState(state, "edtNmFilial")["text"].toString(), "Filial Santos");
    const QJsonObject report = FirstEvent(events, "report");
    // The locked field still supplies the parameter: 0003 from the command line arrives in the
    // report.
    EXPECT_EQ(report["params"].toObject()["P_CDFILIAL"].toString(), "0003");
    EXPECT_GT(report["rows"].toInt(), 0);
    EXPECT_TRUE(EventsOf(events, "message").empty());
}

} // namespace
