/*
 * Runs whole keyboard sessions as scripts and checks the JSON events they report. Script lines
 * type, press keys or click on named controls, and an answer line stands before the action that
 * asks for it. A state line reports the focus and the controls' contents at that moment, which is
 * how a test sees the effect of the lines before it. The tests compare the exit code and the
 * number of events before they read events by position.
 */
#include "AppFixture.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

namespace {

struct ShortCutCase {
    const char* key;     // pressed in the end-date field
    const char* answers; // what the action asks, answered before the key
    const char* action;  // the report event it ends in
};

// Each answers text ends in a newline, so it can be joined in front of the next command; an empty
// one adds nothing. Its %1 takes the path of the output file.
const ShortCutCase kReportKeys[] = {
    {"F5", "", "preview"},
    {"Ctrl+P", "", "print"},
    {"Ctrl+S", "answer save %1\n", "save"},
    {"Ctrl+E", "", "edit"},
};

// Day and month keep their leading zeros, as in 03/01/2026, to match the text in the fields and
// the report parameters.
QString dayMonthYear(const QDate& d) { return d.toString("dd/MM/yyyy"); }

// As a clerk types: over the preset branch code, Enter to move on, a period from a date field's
// menu, a two-digit year and an ISO date; the gate and the report see what the fields show.
TEST_F(PedhostTest, TypingReplacesThePresetEnterMovesOnAndDatesComeFromTheMenuShortYearsAndIsoText)
{
    const QDate today = QDate::currentDate();
    // The first of this month gives both ends of the last one: from 01/03/2026, a month back is
    // 01/02/2026 and a day back is 28/02/2026.
    const QDate thisMonth(today.year(), today.month(), 1);
    // Padded to two digits, since 2007 % 100 is 7 and the field needs "07".
    const QString shortYear = QString::number(today.year() % 100).rightJustified(2, '0');
    // The menu line carries its own choice, while Shift+F10 only opens the menu and so needs the
    // answer queued before it. The end date is typed as six digits without slashes, for example
    // 301226, and completed when Enter leaves the field.
    const HostRun run = RunScript("open\n"
                                  "type medCdFilial 1\n"
                                  "state\n"
                                  "key medCdFilial Enter\n"
                                  "state\n"
                                  "menu depDtPedFin Mês passado\n"
                                  "click sbtPreview\n"
                                  "answer menu Hoje\n"
                                  "key depDtPedIni Shift+F10\n"
                                  "state\n"
                                  "clear depDtPedFin\n"
                                  "type depDtPedFin 3012" +
                                  shortYear +
                                  "\n"
                                  "key depDtPedFin Enter\n"
                                  "focus depDtPedIni\n"
                                  "type depDtPedIni 2024-02-29\n"
                                  "click sbtPreview\n"
                                  "state\n");
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const std::vector<QJsonObject> events = run.Events();
    // Just the state lines, the two menus and the two previews report something. A message box or
    // a failed check would add an event and shift the positions used below.
    const QStringList kinds = {"state", "state", "menu", "report", "menu", "state", "report", "state"};
    ASSERT_EQ(events.size(), static_cast<size_t>(kinds.size())) << run.Out.toStdString();
    for (size_t i = 0; i < events.size(); ++i)
        EXPECT_EQ(events[i]["event"].toString(), kinds[static_cast<int>(i)]) << i;

    // The first state is taken before Enter, while the field still holds the bare digit; leaving
    // the field then pads it to 0001.
    EXPECT_EQ(ControlState(events[0], "medCdFilial")["text"].toString(), "1") << "typing replaced 0001";
    EXPECT_EQ(ControlState(events[1], "medCdFilial")["text"].toString(), "0001") << "the exit check ran";
    EXPECT_NE(events[1]["focus"].toString(), "medCdFilial");

    const QJsonObject& menu = events[2];
    EXPECT_EQ(menu["item"].toString(), QString::fromUtf8("Mês passado"));
    EXPECT_EQ(menu["focus"].toString(), "depDtPedFin") << "the right click moved the focus first";
    EXPECT_EQ(menu["items"].toArray().size(), 8);
    const QJsonObject lastMonth = events[3]["params"].toObject();
    // The menu was opened on the end date, yet the period fills both dates, and the report
    // receives them.
    EXPECT_EQ(lastMonth["P_DTPEDINI"].toString(), dayMonthYear(thisMonth.addMonths(-1)));
    EXPECT_EQ(lastMonth["P_DTPEDFIN"].toString(), dayMonthYear(thisMonth.addDays(-1)));

    EXPECT_EQ(events[4]["focus"].toString(), "depDtPedIni");
    // The same from the other side: opened on the start date, today's entry also replaces the end
    // date.
    EXPECT_EQ(ControlState(events[5], "depDtPedIni")["text"].toString(), dayMonthYear(today));
    EXPECT_EQ(ControlState(events[5], "depDtPedFin")["text"].toString(), dayMonthYear(today));

    const QJsonObject typed = events[6]["params"].toObject();
    // 2024 is a leap year, so 29 February is valid, and the ISO text reaches the report as day,
    // month, year.
    EXPECT_EQ(typed["P_DTPEDINI"].toString(), "29/02/2024");
    // The two typed digits are completed to the current year, so 26 becomes 2026 in the report
    // and, below, in the field.
    EXPECT_EQ(typed["P_DTPEDFIN"].toString(), QString("30/12/%1").arg(today.year()));
    EXPECT_EQ(ControlState(events[7], "depDtPedFin")["text"].toString(), QString("30/12/%1").arg(today.year()));
}

// The report keys act as a click on their buttons, which take no focus: the action re-checks the
// field the key was pressed in, and the focus stays there.
TEST_F(PedhostTest, TheReportKeysRunTheirActionsWithTheFocusLeftInTheFieldTheyWerePressedIn)
{
    for (const ShortCutCase& c : kReportKeys) {
        // Named after the action, so a file saved in one round cannot satisfy the check of
        // another.
        const QString out = PathOf(QString("out-%1.pdf").arg(c.action));
        // The key is pressed twice. The first press meets 31/02/2026, and the queued ok dismisses
        // the message; the second comes after the date is corrected and must run the action. The
        // pieces are filled one by one because each has its own %1: the key, the output path, then
        // the key again.
        const HostRun run = RunScript(QString("open\n"
                                              "type depDtPedIni 01/06/2026\n"
                                              "type depDtPedFin 31/02/2026\n"
                                              "answer ok\n"
                                              "key depDtPedFin %1\n"
                                              "state\n"
                                              "clear depDtPedFin\n"
                                              "type depDtPedFin 30/06/2026\n")
                                          .arg(c.key) +
                                      QString(c.answers).arg(out) + QString("key depDtPedFin %1\nstate\n").arg(c.key));
        ASSERT_EQ(run.ExitCode, 0) << c.key << ": " << run.Err.toStdString();
        const std::vector<QJsonObject> events = run.Events();
        const std::vector<QJsonObject> messages = EventsOf(events, "message");
        // Exactly one message shows that the second press, with the valid date, passed without
        // complaint.
        ASSERT_EQ(messages.size(), 1u) << c.key << run.Out.toStdString();
        EXPECT_EQ(messages[0]["text"].toString(), QString::fromUtf8("'31/02/2026'  não é uma data válida.")) << c.key;
        EXPECT_EQ(messages[0]["focus"].toString(), "depDtPedFin") << c.key;
        const std::vector<QJsonObject> reports = EventsOf(events, "report");
        ASSERT_EQ(reports.size(), 1u) << c.key << run.Out.toStdString(); // none for the invalid date
        EXPECT_EQ(reports[0]["action"].toString(), c.action) << c.key;
        // Covers both states, the one after the refused press and the one after the report.
        for (const QJsonObject& state : EventsOf(events, "state"))
            EXPECT_EQ(state["focus"].toString(), "depDtPedFin") << c.key;
        // Save is the one action here that is given a path, so only its round has a file to look
        // for.
        if (QString(c.action) == "save") {
            EXPECT_TRUE(QFileInfo::exists(out)) << c.key;
        }
    }
}

// One way to open a search from the keyboard, with the event it must report and the control that
// must hold the focus.
struct SearchCase {
    const char* script; // ends in the key that opens the search
    const char* event;
    const char* focus;
};

// The branch field is answered with a row of its search, the client list with a code for its
// picker. The client rows first click the radio button that selects the list, then press the key
// on that same button.
const SearchCase kSearchKeys[] = {
    {"answer choose 2\nkey medCdFilial F4\n", "search", "medCdFilial"},
    {"answer choose 2\nkey medCdFilial Alt+Down\n", "search", "medCdFilial"},
    {"click rbtListaCliente\nanswer pick 000003\nkey rbtListaCliente F4\n", "picker", "rbtListaCliente"},
    {"click rbtListaCliente\nanswer pick 000003\nkey rbtListaCliente Alt+Down\n", "picker", "rbtListaCliente"},
};

TEST_F(PedhostTest, F4OrAltDownOpensTheSearchOfTheFieldAndTheFocusStaysInIt)
{
    for (const SearchCase& c : kSearchKeys) {
        // The added state line shows the result after the search has closed.
        const HostRun run = RunScript(QString("open\n") + c.script + "state\n");
        ASSERT_EQ(run.ExitCode, 0) << c.script << run.Err.toStdString();
        const std::vector<QJsonObject> events = run.Events();
        // The search and the state are the only events, so a message or a second opening would
        // fail here.
        ASSERT_EQ(events.size(), 2u) << c.script << run.Out.toStdString();
        EXPECT_EQ(events[0]["event"].toString(), c.event) << c.script;
        // Checked twice: here as reported with the search, and below once it is over.
        EXPECT_EQ(events[0]["focus"].toString(), c.focus) << c.script;
        const QJsonObject& state = events[1];
        EXPECT_EQ(state["focus"].toString(), c.focus) << c.script;
        // The choice lands in different places: a branch as its four-digit code in the field, a
        // client as an entry of the semicolon-bounded list.
        if (QString(c.event) == "search") {
            EXPECT_EQ(ControlState(state, "medCdFilial")["text"].toString(), "0002") << c.script;
        } else {
            EXPECT_EQ(state["stListaCliente"].toString(), ";000003;") << c.script;
        }
    }
}

TEST_F(PedhostTest, F1ShowsTheDialogsHelpPageAndEscClosesTheDialog)
{
    // Escape closes the dialog, so it is opened again before the last key. That key name is
    // unknown on purpose: it stands on the sixth line, which the error text must name.
    const HostRun run = RunScript("open\n"
                                  "key depDtPedIni F1\n"
                                  "key depDtPedIni Escape\n"
                                  "state\n"
                                  "open\n"
                                  "key medCdFilial Hyper+Q\n");
    EXPECT_EQ(run.ExitCode, 2);
    // Only the end is compared, because the script's path stands in front of the line number.
    EXPECT_TRUE(run.ErrText().endsWith(":6: tecla desconhecida 'Hyper+Q'\n")) << run.ErrText().toStdString();
    const std::vector<QJsonObject> events = run.Events();
    // The lines before the bad one have run and reported: the help page and the state after
    // Escape.
    ASSERT_EQ(events.size(), 2u) << run.Out.toStdString();
    const QJsonObject& help = events[0];
    EXPECT_EQ(help["event"].toString(), "help");
    EXPECT_EQ(help["file"].toString(), "PEDHelp.hlp");
    EXPECT_EQ(help["context"].toInt(), 12203400);
    EXPECT_EQ(help["focus"].toString(), "depDtPedIni");
    // Canonical paths let two spellings of the same file compare equal, for example one through a
    // link or with dots in it.
    EXPECT_EQ(QFileInfo(help["page"].toString()).canonicalFilePath(),
              QFileInfo(PED_SOURCE_DIR "/data/help/PEDHelp/12203400.html").canonicalFilePath());
    EXPECT_EQ(events[1]["boIdCriado"], QJsonValue(false)); // closed through the close box's path
}

// The setting turns Enter back into a key the field ignores: the focus stays, no check runs.
TEST_F(PedhostTest, EnterMovesFocusOffLeavesTheFocusWhereItIs)
{
    // The settings have to be in place before the script starts, since the host reads them for
    // that run.
    ASSERT_TRUE(QDir().mkpath(PathOf("config/ped03400")));
    QFile ini(PathOf("config/ped03400/pedhost.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Interface]\nEnterMovesFocus=false\n");
    // Closing writes out QFile's buffer; otherwise the host could find the file still empty.
    ini.close();
    const HostRun run = RunScript("open\nkey medCdFilial Enter\nstate\n");
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const std::vector<QJsonObject> events = run.Events();
    // The state is the only event, so Enter raised no message either. With the setting at its
    // default, the same key moves the focus out of this field.
    ASSERT_EQ(events.size(), 1u) << run.Out.toStdString();
    EXPECT_EQ(events[0]["focus"].toString(), "medCdFilial");
}

} // namespace
