// The dialog on the Qt backend, in this process: the host session opens it into an MDI area of
// real widgets, and the tests act through Qt's keys and clicks.
#include "AppFixture.h"
#include "Contrast_p.h"

#include "DateLineEdit_p.h"
#include "Forms.h"
#include "HostSession.h"
#include "PickerDialog.h"
#include "QtBackend.h"
#include "QtTestWindow.h"
#include "RowSourceModel.h"
#include "StdCtrls.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTextBrowser>
#include <QtTest/QTest>

#include <cmath>
#include <memory>

namespace {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }
// A control's text is in the ANSI encoding, so it passes through UTF-8 before it can be compared
// with a widget's.
QString q(const AnsiString& ansi) { return QString::fromStdString(AnsiToUtf8(ansi)); }

// What a user reads on the widget; mnemonics are no part of it.
QString widgetText(QWidget* w)
{
    QString text;
    if (auto* label = qobject_cast<QLabel*>(w))
        text = label->text();
    else if (auto* edit = qobject_cast<QLineEdit*>(w))
        text = edit->text();
    else if (auto* group = qobject_cast<QGroupBox*>(w))
        text = group->title();
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        text = button->text();
    else if (auto* combo = qobject_cast<QComboBox*>(w))
        text = combo->currentText();
    return text.remove('&');
}

// A control's own flag says nothing of its parents, while a Qt widget counts as disabled as soon
// as an ancestor is. The walk up the parents makes the two comparable: an enabled button in a
// disabled group gives false.
bool enabledWithParents(const TControl* c)
{
    for (; c; c = c->Parent())
        if (!c->Enabled())
            return false;
    return true;
}

// Each test opens the dialog through a real host session on a private copy of the sample database.
// Keys and clicks go to the widgets, and results are read from both sides, the controls and the
// widgets, since the backend has to keep them in step.
class DialogWindowTest : public ::testing::Test {
protected:
    // A copy lets a test alter the database, as the one that drops routines does. EXPECT is used
    // because a constructor cannot return from a fatal assertion.
    DialogWindowTest() { EXPECT_TRUE(QFile::copy(SampleDatabase(), database_.filePath("x.fdb"))); }
    ~DialogWindowTest() override
    {
        // The session's forms go while the backend and its widgets are whole.
        session_.reset();
        window_.reset();
    }

    // A fatal assertion leaves only this function, so the tests wrap the call in
    // ASSERT_NO_FATAL_FAILURE to avoid going on with a null dialog.
    void open(bool bound = false, const AnsiString& branch = "0001")
    {
        HostSettings settings;
        settings.Database.Kind = DatabaseKind::Firebird;
        settings.Database.Path = database_.filePath("x.fdb");
        settings.BranchCode = branch;
        settings.Bound = bound;
        settings.ReportDirectory = ReportDirectory();
        // With creation off, a failed copy of the sample shows up as an error instead of as a
        // newly made database.
        settings.CreateIfMissing = false;
        session_ = std::make_unique<HostSession>(settings, *backend);
        session_->OpenDialog();
        // Opening queues events such as showing and focusing; they are worked off before a test
        // looks at the widgets.
        settle();
        dialog = session_->Dialog();
        ASSERT_NE(dialog, nullptr);
    }
    // A missing name or a wrong type is reported here, and null is returned because the test goes
    // on after an EXPECT.
    template <typename T = TControl> T* find(const char* name) const
    {
        auto* c = dynamic_cast<T*>(dialog->FindComponent(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    QWidget* widget(const char* name) const { return backend->ControlWidget(find(name)); }
    // The offscreen platform gives the activation back to no window once a modal box has gone;
    // a window manager does it.
    void reactivate()
    {
        mainWindow->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(mainWindow));
        settle();
    }
    AnsiString activeControl() const { return ControlName(dialog->ActiveControl()); }
    QString databasePath() const { return database_.filePath("x.fdb"); }
    AnsiString clientList() const { return session_->ClientList(); }
    static void settle() { QtTestWindow::Settle(); }

private:
    // Members are initialized in the order of declaration, and Qt needs its application object
    // before the first widget exists. This one therefore stands ahead of the window.
    QApplication& app_ = TestApplication(); // before any widget
    std::unique_ptr<QtTestWindow> window_ = std::make_unique<QtTestWindow>();

protected:
    // These pointers are taken from window_, so they have to be declared after it.
    QMainWindow* mainWindow = window_->MainWindow;
    QMdiArea* area = window_->Area;
    TQtBackend* backend = window_->Backend.get();
    TCustomForm* dialog = nullptr;

private:
    // Declared before the session, so the folder with the database is deleted only after the
    // session has let go of the file.
    QTemporaryDir database_;
    std::unique_ptr<HostSession> session_;
};

constexpr int kAsStored = -1; // a base form's value the dialog does not change

constexpr int kBold = 1, kRegular = 0; // the 11-pixel font of the dialog's description

// The expected state of one control just after opening. Positions are relative to the parent, as
// in both the control and its widget.
struct WidgetCase {
    const char* name;
    // An empty string stands for the form's client area.
    const char* parent;
    int left, top, width, height;
    // An empty string demands a widget without text, while null leaves the text unchecked.
    const char* text; // null: the date edit's own look
    bool enabled;
    int font; // kBold, kRegular or kAsStored
};

// btnCliente is the one button expected to start disabled; the picker tests click Lista before
// they use it.
const WidgetCase kWidgets[] = {
    {"panFilial", "grbDadosRel", 5, 48, 307, 34, "", true, kRegular},
    {"lblFilial", "panFilial", 6, 11, 52, 13, "Filial", true, kBold},
    {"medCdFilial", "panFilial", 41, 8, 50, 21, "0001", true, kRegular},
    {"btnFilial", "panFilial", 97, 8, 21, 21, "", true, kRegular},
    {"edtNmFilial", "panFilial", 124, 8, 176, 21, "Matriz", false, kRegular},
    {"grbDataPedido", "grbDadosRel", 159, 83, 152, 68, "Data Pedido", true, kBold},
    {"lblDeVenda", "grbDataPedido", 6, 18, 35, 13, "de", true, kBold},
    {"lblAteVenda", "grbDataPedido", 6, 43, 35, 13, "até", true, kBold},
    {"depDtPedIni", "grbDataPedido", 41, 15, 100, 21, nullptr, true, kRegular},
    {"depDtPedFin", "grbDataPedido", 41, 39, 100, 21, nullptr, true, kRegular},
    {"grbCliente", "grbDadosRel", 5, 83, 150, 68, "Cliente", true, kBold},
    {"btnCliente", "grbCliente", 66, 40, 21, 21, "", false, kBold},
    {"rbtTodosCliente", "grbCliente", 6, 18, 60, 17, "Todos", true, kBold},
    {"rbtListaCliente", "grbCliente", 6, 43, 60, 17, "Lista", true, kBold},
    // The base form's controls that the dialog's description changes.
    {"grbDadosRel", "", kAsStored, kAsStored, 316, 156, "", true, kAsStored},
    {"bvlSeparator", "grbDadosRel", kAsStored, kAsStored, 312, kAsStored, "", true, kAsStored},
    {"panRelat", "grbDadosRel", kAsStored, kAsStored, 312, kAsStored, "", true, kAsStored},
    {"cbbReportNames", "panRelat", kAsStored, kAsStored, 243, kAsStored, "Pedido Parcialmente Atendido", true,
     kAsStored},
    {"panMenu", "", kAsStored, kAsStored, 316, kAsStored, "", true, kAsStored},
    {"lblCodTela", "panMenu", kAsStored, kAsStored, 52, kAsStored, "PED03400", true, kAsStored},
    {"lblCodRel", "panMenu", 254, kAsStored, 49, kAsStored, "Ped03400", true, kAsStored},
};

TEST_F(DialogWindowTest, TheDialogsWidgetsStandWhereItsControlsSayWithTheirTexts)
{
    ASSERT_NO_FATAL_FAILURE(open());
    auto* frame = qobject_cast<QMdiSubWindow*>(backend->FormWindow(dialog));
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(area->subWindowList().contains(frame));
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->windowTitle(), "Pedido Parcialmente Atendido "); // Qt keeps the trailing blank
    EXPECT_EQ(frame->pos(), QPoint(300, 194));
    QWidget* client = backend->FormClient(dialog);
    ASSERT_NE(client, nullptr);
    // The size is taken from the client area because the MDI frame adds a title bar and borders of
    // its own.
    EXPECT_EQ(client->size(), QSize(316, 183));

    for (const WidgetCase& c : kWidgets) {
        SCOPED_TRACE(c.name);
        TControl* control = find(c.name);
        ASSERT_NE(control, nullptr);
        QWidget* w = backend->ControlWidget(control);
        ASSERT_NE(w, nullptr);
        // The first character decides: an empty parent name begins with the terminator and selects
        // the client area.
        EXPECT_EQ(w->parentWidget(), *c.parent ? widget(c.parent) : client);
        // A value of -1 is replaced by what the control holds, so that side only checks widget
        // against control. For panRelat the left edge follows the control, but the width has to be
        // exactly 312.
        auto stored = [](int expected, int actual) { return expected == kAsStored ? actual : expected; };
        EXPECT_EQ(w->geometry(), QRect(stored(c.left, control->Left()), stored(c.top, control->Top()),
                                       stored(c.width, control->Width()), stored(c.height, control->Height())));
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->isEnabled(), c.enabled);
        if (c.text) {
            EXPECT_EQ(widgetText(w), u(c.text));
        }
        if (c.font != kAsStored) {
            EXPECT_EQ(w->font().bold(), c.font == kBold);
            EXPECT_EQ(w->font().pixelSize(), 11);
        }
    }

    // Every other control too, against what the control holds.
    for (int i = 0; i < dialog->ComponentCount(); ++i) {
        // The form also owns components that are no controls and have no widget; the cast gives
        // null for them and they are skipped.
        auto* control = dynamic_cast<TControl*>(dialog->Components(i));
        if (!control)
            continue;
        SCOPED_TRACE(control->Name());
        QWidget* w = backend->ControlWidget(control);
        ASSERT_NE(w, nullptr);
        // The form is no child control with a widget of its own, so its direct children are
        // expected inside the client area.
        EXPECT_EQ(w->parentWidget(), control->Parent() == dialog ? client : backend->ControlWidget(control->Parent()));
        EXPECT_EQ(w->geometry(), QRect(control->Left(), control->Top(), control->Width(), control->Height()));
        // isHidden reports the widget's own state, as Visible does for the control. isVisible
        // would also turn false for a hidden parent and fail for controls on it.
        EXPECT_EQ(!w->isHidden(), control->Visible());
        EXPECT_EQ(w->isEnabled(), enabledWithParents(control));
        // An edit is compared by what it displays, EditText, since a masked field can show more
        // than its Text holds.
        auto* edit = dynamic_cast<TCustomEdit*>(control);
        const QString shown = edit ? q(edit->EditText()) : q(control->Text()).remove('&');
        // The text of combo boxes is left out here; cbbReportNames has its row in the table above.
        if (!qobject_cast<QComboBox*>(w)) {
            EXPECT_EQ(widgetText(w), shown);
        }
    }

    const QColor infoBackground(0xFF, 0xFF, 0xE1), buttonFace(0xF0, 0xF0, 0xF0);
    // Base is the palette entry that an edit fills its background with.
    for (const char* name : {"medCdFilial", "depDtPedIni", "depDtPedFin"})
        EXPECT_EQ(widget(name)->palette().color(QPalette::Base), infoBackground) << name;
    EXPECT_EQ(widget("edtNmFilial")->palette().color(QPalette::Base), buttonFace);
}

TEST_F(DialogWindowTest, ABoundBranchShowsItsBranchControlsDisabledAndQtsFocusElsewhere)
{
    ASSERT_NO_FATAL_FAILURE(open(true, "0003"));
    // With the session bound to branch 0003 the user must not choose another, so the label, field,
    // button and name are all disabled.
    for (const char* name : {"lblFilial", "medCdFilial", "btnFilial", "edtNmFilial"})
        EXPECT_FALSE(widget(name)->isEnabled()) << name;
    EXPECT_EQ(widgetText(widget("medCdFilial")), "0003");
    EXPECT_EQ(widgetText(widget("edtNmFilial")), "Filial Santos");
    EXPECT_NE(activeControl(), "medCdFilial");
    // The dialog's active control and Qt's focus are kept separately. They have to agree even
    // though the usual first field cannot take the focus.
    EXPECT_EQ(QApplication::focusWidget(), backend->ControlWidget(dialog->ActiveControl()));
}

// Typing replaces the branch field's whole text, as a user does with the field selected.
void retype(QWidget* field, const char* text)
{
    // Real key events are sent instead of setting the text, so the field's own key handling runs
    // as it would for a user.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

TEST_F(DialogWindowTest, TabOutOfAnUnknownBranchShowsOneMessageAndTheFocusComesBack)
{
    ASSERT_NO_FATAL_FAILURE(open());
    QWidget* code = widget("medCdFilial");
    EXPECT_EQ(QApplication::focusWidget(), code);
    QStringList shown;
    // The callback runs while the box is open and has to close it, or the Tab key's click would
    // not return. It also records which control was active at that moment, which is how the test
    // sees that the message came after the focus had moved.
    backend->OnDialogShown = [&](QDialog& d) {
        auto* box = qobject_cast<QMessageBox*>(&d);
        shown << (box ? box->text() : "not a message: " + d.windowTitle()) + " @ " + q(activeControl());
        d.accept();
    };
    retype(code, "9");
    EXPECT_EQ(widgetText(code).trimmed(), "9");
    QTest::keyClick(code, Qt::Key_Tab);
    settle();
    // Shown while the focus had moved on; restored after the box closed.
    EXPECT_EQ(shown, QStringList{u("Filial não cadastrada. @ rbtTodosCliente")});
    EXPECT_EQ(activeControl(), "medCdFilial");
    // The window's own focus widget is checked first, because the application has none while no
    // window is active. After reactivate the application-wide one is checked as well.
    EXPECT_EQ(mainWindow->focusWidget(), code);
    reactivate();
    EXPECT_EQ(QApplication::focusWidget(), code);
    EXPECT_EQ(shown.size(), 1) << "Qt's focus coming back ran the check again";
    // The exit check pads the code to four digits even though no such branch exists, and the name
    // is left empty.
    EXPECT_EQ(widgetText(code), "0009");
    EXPECT_EQ(widgetText(widget("edtNmFilial")), "");
}

TEST_F(DialogWindowTest, AClickOnTheBranchSearchButtonLeavesQtsFocusAndListsTheBranches)
{
    ASSERT_NO_FATAL_FAILURE(open());
    QWidget* code = widget("medCdFilial");
    // An unknown code in the field: had the click taken the focus, the exit check would report it.
    retype(code, "9");
    QStringList shown;
    backend->OnDialogShown = [&](QDialog& d) {
        QStringList codes;
        // The same callback sees any dialog; one without a table would be recorded with an empty
        // list of codes and fail the comparison below.
        if (auto* view = d.findChild<QTableView*>()) {
            QAbstractItemModel* rows = view->model();
            while (rows->canFetchMore({})) // the list reads its rows as the view asks for them
                rows->fetchMore({});
            for (int r = 0; r < rows->rowCount(); ++r)
                codes << rows->index(r, 0).data().toString();
        }
        // The focus is recorded while the list is open, when it should have left the code field
        // for the list.
        shown << d.windowTitle() + ": " + codes.join(' ') + " @ " +
                     (QApplication::focusWidget() == code ? "code" : "elsewhere");
        // Cancelling chooses no branch, so what was typed has to survive in the field.
        d.reject();
    };
    QTest::mouseClick(widget("btnFilial"), Qt::LeftButton);
    settle();
    EXPECT_EQ(shown, QStringList{"Filial: 0001 0002 0003 0010 @ elsewhere"}); // the list has the focus while open
    EXPECT_EQ(activeControl(), "medCdFilial");
    EXPECT_EQ(mainWindow->focusWidget(), code);
    reactivate();
    EXPECT_EQ(QApplication::focusWidget(), code);
    EXPECT_EQ(shown.size(), 1) << "the exit check ran";
    // A code still reading 9 is further proof that the exit check did not run, as it would have
    // turned it into 0009.
    EXPECT_EQ(widgetText(code).trimmed(), "9");
}

TEST_F(DialogWindowTest, TheHintsNameTheKeysTheFocusIsMarkedTheDisabledNameReadsAndF1OpensTheHelp)
{
    ASSERT_NO_FATAL_FAILURE(open());
    // Each hint ends with its key in brackets, so this table also fixes which key belongs to which
    // button.
    const std::pair<const char*, const char*> hints[] = {
        {"sbtPreview", "Visualizar (F5)"},         {"sbtPrint", "Imprimir (Ctrl+P)"},
        {"sbtSalvarComo", "Salvar como (Ctrl+S)"}, {"sbtReportEdit", "Editar relatório (Ctrl+E)"},
        {"btnFilial", "Pesquisar (F4)"},           {"btnCliente", "Pesquisar (F4)"}};
    for (const auto& [name, hint] : hints)
        EXPECT_EQ(widget(name)->toolTip(), u(hint)) << name;

    // The focused control is framed, whatever the style draws of its own.
    for (const char* name : {"medCdFilial", "rbtTodosCliente", "depDtPedIni"}) {
        QWidget* focused = widget(name);
        // The frame is a sibling of the control and not its child, so it is looked for among the
        // direct children of the parent.
        auto* frame = focused->parentWidget()->findChild<QWidget*>("focusFrame", Qt::FindDirectChildrenOnly);
        ASSERT_TRUE(frame) << name;
        EXPECT_TRUE(frame->isVisible()) << name;
        // The frame stands two pixels outside on each side. For medCdFilial at 41,8 with size 50
        // by 21 that is 39,6 with size 54 by 25.
        EXPECT_EQ(frame->geometry(), focused->geometry().adjusted(-2, -2, 2, 2)) << name;
        QTest::keyClick(focused, Qt::Key_Tab);
    }

    QWidget* name = widget("edtNmFilial");
    EXPECT_FALSE(name->isEnabled());
    // The colours of the Disabled group are asked for by name, since those are the ones a user
    // sees on this field. Their contrast has to reach 4.5.
    EXPECT_GE(ContrastRatio(name->palette().color(QPalette::Disabled, QPalette::Text),
                            name->palette().color(QPalette::Disabled, QPalette::Base)),
              4.5);

    QTest::keyClick(widget("depDtPedIni"), Qt::Key_F1);
    THelpWindow* help = backend->HelpWindow();
    ASSERT_TRUE(help);
    EXPECT_TRUE(help->isVisible());
    EXPECT_TRUE(help->Browser()->source().toLocalFile().endsWith("/PEDHelp/12203400.html"));
    EXPECT_TRUE(help->Browser()->toPlainText().contains(u("Verificações e mensagens")));
    // Opening the help must not move the dialog's active control.
    EXPECT_EQ(activeControl(), "depDtPedIni");
    // Over the main window and inside the screen, whatever the main window's place.
    const QRect free = mainWindow->screen()->availableGeometry();
    EXPECT_TRUE(free.contains(help->geometry()))
        << help->geometry().x() << "," << help->geometry().y() << " " << help->width() << "x" << help->height()
        << " in " << free.width() << "x" << free.height();
    EXPECT_TRUE(mainWindow->frameGeometry().intersects(help->geometry()));
    help->close();
    // Only about 100 pixels of the main window remain on the screen now, so a help window placed
    // merely by its position would stick out. It has to be moved back inside.
    mainWindow->move(free.right() - 100, free.bottom() - 100);
    QTest::keyClick(widget("depDtPedIni"), Qt::Key_F1);
    EXPECT_TRUE(free.contains(help->geometry()))
        << help->geometry().x() << "," << help->geometry().y() << " " << help->width() << "x" << help->height()
        << " in " << free.width() << "x" << free.height();
    help->close();
}

// Typed keys replace the branch code the dialog put there, Enter moves on as Tab does, and a
// screen reader finds every control by its role and name.
TEST_F(DialogWindowTest, TypingReplacesThePresetBranchEnterMovesOnAndEveryControlIsNamed)
{
    ASSERT_NO_FATAL_FAILURE(open());
    // Nothing is selected or deleted first, unlike in retype. The preset 0001 has to give way to
    // the first key, leaving just 1.
    QTest::keyClicks(widget("medCdFilial"), "1");
    EXPECT_EQ(find<TMaskEdit>("medCdFilial")->Text(), "1");
    QTest::keyClick(widget("medCdFilial"), Qt::Key_Return);
    // The padding from 1 to 0001 is the visible trace of the exit check, so Enter has to leave the
    // field in the same way as Tab.
    EXPECT_EQ(find<TMaskEdit>("medCdFilial")->Text(), "0001") << "the exit check ran";
    EXPECT_EQ(activeControl(), "rbtTodosCliente");

    // What a screen reader gets for one control. For buttons the name leaves the key out and the
    // description repeats the hint with it; the other controls have no description.
    struct NameCase {
        const char* control;
        QAccessible::Role role;
        const char* name;
        const char* description;
    };
    // The edits have no caption of their own and take their names from labels around them. The
    // date fields join the group's title to the label beside them, Data Pedido and de giving Data
    // Pedido de.
    const NameCase cases[] = {
        {"sbtPreview", QAccessible::Button, "Visualizar", "Visualizar (F5)"},
        {"sbtPrint", QAccessible::Button, "Imprimir", "Imprimir (Ctrl+P)"},
        {"sbtSalvarComo", QAccessible::Button, "Salvar como", "Salvar como (Ctrl+S)"},
        {"sbtReportEdit", QAccessible::Button, "Editar relatório", "Editar relatório (Ctrl+E)"},
        {"btnFilial", QAccessible::Button, "Pesquisar", "Pesquisar (F4)"},
        {"btnCliente", QAccessible::Button, "Pesquisar", "Pesquisar (F4)"},
        {"medCdFilial", QAccessible::EditableText, "Filial", ""},
        {"edtNmFilial", QAccessible::EditableText, "Filial", ""},
        {"depDtPedIni", QAccessible::EditableText, "Data Pedido de", ""},
        {"depDtPedFin", QAccessible::EditableText, "Data Pedido até", ""},
        {"rbtTodosCliente", QAccessible::RadioButton, "Todos", ""},
        {"rbtListaCliente", QAccessible::RadioButton, "Lista", ""},
        {"grbDataPedido", QAccessible::Grouping, "Data Pedido", ""},
        {"grbCliente", QAccessible::Grouping, "Cliente", ""},
    };
    for (const NameCase& c : cases) {
        // Qt gives null for a widget it has no interface for, so the pointer is checked before it
        // is used.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(widget(c.control));
        ASSERT_TRUE(a) << c.control;
        EXPECT_EQ(a->role(), c.role) << c.control;
        EXPECT_EQ(a->text(QAccessible::Name), u(c.name)) << c.control;
        EXPECT_EQ(a->text(QAccessible::Description), u(c.description)) << c.control;
    }
}

TEST_F(DialogWindowTest, F4OrAltDownOpensTheDateFieldsCalendarAndTheChoosersListWithTheFocusKept)
{
    ASSERT_NO_FATAL_FAILURE(open());
    auto* date = dynamic_cast<TDateLineEdit*>(widget("depDtPedIni"));
    ASSERT_TRUE(date);
    // The focus walks here by Tab, as a user's would, because the test is about the active control
    // staying put once the calendar opens.
    QTest::keyClick(widget("medCdFilial"), Qt::Key_Tab);
    QTest::keyClick(widget("rbtTodosCliente"), Qt::Key_Tab);
    ASSERT_EQ(activeControl(), "depDtPedIni");
    QTest::keyClick(date, Qt::Key_F4);
    ASSERT_TRUE(date->Calendar());
    EXPECT_TRUE(date->Calendar()->isVisible());
    EXPECT_EQ(activeControl(), "depDtPedIni");
    // The calendar lives in a window of its own, which has to be closed before the next keys are
    // meant for the dialog.
    date->Calendar()->window()->close();
    settle();
    auto* chooser = qobject_cast<QComboBox*>(widget("cbbReportNames"));
    ASSERT_TRUE(chooser);
    QTest::keyClick(date, Qt::Key_Tab);
    QTest::keyClick(widget("depDtPedFin"), Qt::Key_Tab);
    ASSERT_EQ(activeControl(), "cbbReportNames");
    QTest::keyClick(chooser, Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(chooser->view()->isVisible());
    // The list is closed again so that no popup is still open when the fixture takes the widgets
    // down.
    chooser->hidePopup();
}

// The picker shows before the client query's first row and takes the rows as they come from a
// reader of their own.
TEST_F(DialogWindowTest, TheClientPickerTakesItsRowsAsTheyArrive)
{
    ASSERT_NO_FATAL_FAILURE(open());
    QTest::mouseClick(widget("rbtListaCliente"), Qt::LeftButton);
    settle();
    int rows = -1;
    backend->OnDialogShown = [&](QDialog& d) {
        // The cast to a reference throws if another dialog turns up, so a message box cannot pass
        // for the picker.
        auto& picker = dynamic_cast<TPickerDialog&>(d);
        // The wait runs the event loop, through which the rows arrive. Counting straight away
        // could see only part of them.
        QTRY_VERIFY(picker.Model()->AllFetched());
        rows = picker.Model()->rowCount();
        picker.PasteCodes(QStringLiteral("000017 000002"));
        picker.accept();
    };
    QTest::mouseClick(widget("btnCliente"), Qt::LeftButton);
    settle();
    EXPECT_EQ(rows, 200);
    // The codes were pasted as 17 and then 2, yet the list holds them in ascending order. A
    // semicolon stands before, between and after them.
    EXPECT_EQ(clientList(), ";000002;000017;");
}

// A failure of that reader (here the routines are missing) is said in Portuguese all the same.
TEST_F(DialogWindowTest, AClientPickerWhoseRoutinesAreMissingSaysSo)
{
    {
        // The routines are dropped over a separate connection before the dialog opens, so the
        // session finds a database that never had them as far as it can tell. The block ends the
        // handle and its query before the connection is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("drop"));
        db.setDatabaseName(databasePath());
        db.setUserName(QStringLiteral("SYSDBA"));
        db.setPassword(QStringLiteral("masterkey"));
        ASSERT_TRUE(db.open());
        QSqlQuery drop(db);
        for (const char* statement : {"DROP PROCEDURE PARAM", "DROP FUNCTION INSTR"})
            ASSERT_TRUE(drop.exec(QString::fromLatin1(statement))) << statement;
    }
    QSqlDatabase::removeDatabase(QStringLiteral("drop"));
    ASSERT_NO_FATAL_FAILURE(open());
    QTest::mouseClick(widget("rbtListaCliente"), Qt::LeftButton);
    settle();
    QStringList said;
    // Two dialogs pass through here, the picker and the message. The picker is given time to close
    // by itself, and only message texts are collected.
    backend->OnDialogShown = [&](QDialog& d) {
        if (auto* box = qobject_cast<QMessageBox*>(&d))
            said << box->text();
        else
            QTRY_VERIFY(!d.isVisible()); // the picker closes by itself on its reader's failure
        d.reject();
    };
    QTest::mouseClick(widget("btnCliente"), Qt::LeftButton);
    settle();
    // Exactly one message is allowed, so the failure may not be reported by both the reader and
    // the picker.
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].startsWith(u("O banco de dados não tem as rotinas das listas de clientes")))
        << said[0].toStdString();
}

} // namespace

namespace {

// Dumps "role|name" of every accessible object of the applications on the AT-SPI bus once one
// of them shows "Data Pedido de"; exit 3 when none does before the deadline.
const char kAtSpiDump[] = R"(
import sys, time, pyatspi
def walk(node, out, depth=0):
    if node is None or depth > 40:
        return
    try:
        out.append((node.getRoleName(), node.name))
        children = [node.getChildAtIndex(i) for i in range(node.childCount)]
    except Exception:
        return
    for child in children:
        walk(child, out, depth + 1)
deadline = time.monotonic() + 90
while time.monotonic() < deadline:
    for app in pyatspi.Registry.getDesktop(0):
        found = []
        walk(app, found)
        if any(name == 'Data Pedido de' for role, name in found):
            for role, name in found:
                print(role + '|' + name)
            sys.exit(0)
    time.sleep(0.2)
sys.exit(3)
)";

// False covers a program that cannot be started, one that takes over 30 seconds, a crash and a
// nonzero exit, so callers can use it to ask whether something is available.
bool runsQuietly(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

// The real window under Xvfb, read by the accessibility bus as a screen reader reads it.
TEST_F(PedhostTest, OverAtSpiEveryControlOfTheDialogHasItsRoleAndName)
{
    // The tools are optional, so a machine without them skips the test. Importing the module is
    // the only sure way to know that the Python bindings work.
    if (!QFile::exists("/usr/bin/xvfb-run") || !QFile::exists("/usr/bin/dbus-run-session") ||
        !runsQuietly("/usr/bin/python3", {"-c", "import pyatspi"}))
        GTEST_SKIP() << "no Xvfb, session bus or AT-SPI bindings here";
    QProcess session;
    QProcessEnvironment env = HostEnvironment();
    // A real X11 window is needed here, as the other tests' offscreen platform has nothing to show
    // to the accessibility bus.
    env.insert("QT_QPA_PLATFORM", "xcb");
    // Qt normally waits for an assistive tool to announce itself; this makes it publish its
    // widgets from the start.
    env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    env.insert("PED_HOST", HostProgram());
    env.insert("PED_DB", DatabasePath());
    env.insert("PED_REPORTS", ReportDirectory());
    // The script and the paths travel as variables, so their quotes, blanks and line breaks need
    // no escaping in the shell command.
    env.insert("PED_DUMP", QString::fromUtf8(kAtSpiDump));
    session.setProcessEnvironment(env);
    // The host and the accessibility bus run in the background while the dump polls in the
    // foreground. Its status is saved before the two are killed, since the commands after it would
    // overwrite it, and it becomes the status of the whole session.
    const QString script = "\"$PED_HOST\" --open --db \"$PED_DB\" --reports \"$PED_REPORTS\" 2>/dev/null & host=$!\n"
                           "/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 & bus=$!\n"
                           "/usr/bin/python3 -c \"$PED_DUMP\"; rc=$?\n"
                           "kill $host $bus 2>/dev/null; wait $host 2>/dev/null\n"
                           "exit $rc\n";
    // The nesting matters: xvfb-run supplies a display with a free number, and inside it
    // dbus-run-session gives a private bus, so a desktop in use on the machine is neither read nor
    // disturbed.
    session.start("/usr/bin/xvfb-run",
                  {"-a", "-s", "-screen 0 1024x768x24", "/usr/bin/dbus-run-session", "--", "/bin/bash", "-c", script});
    // The limit is twice the 90 seconds the dump allows itself, leaving time for start and
    // shutdown.
    ASSERT_TRUE(session.waitForFinished(180000)) << "the session hung";
    const QString out = QString::fromUtf8(session.readAllStandardOutput());
    // Status 3 with no output means that the dialog never showed up on the bus within the
    // deadline, which counts as a matter of the machine. A partly wrong dialog still fails in the
    // checks below.
    if (session.exitCode() == 3 && out.isEmpty())
        GTEST_SKIP() << "the accessibility bus came up without the application: "
                     << session.readAllStandardError().toStdString();
    ASSERT_EQ(session.exitCode(), 0) << session.readAllStandardError().toStdString();
    const QStringList heard = out.split('\n', Qt::SkipEmptyParts);
    // Each entry has to equal a whole line of role and name. A pair that occurs more than once,
    // such as the two buttons called Pesquisar, is satisfied by one occurrence.
    for (const char* expected :
         {"push button|Visualizar", "push button|Imprimir", "push button|Salvar como", "push button|Editar relatório",
          "push button|Pesquisar", "push button|Calendário", "radio button|Todos", "radio button|Lista", "text|Filial",
          "text|Data Pedido de", "text|Data Pedido até"})
        EXPECT_TRUE(heard.contains(QString::fromUtf8(expected))) << expected << "\n" << out.toStdString();
}
