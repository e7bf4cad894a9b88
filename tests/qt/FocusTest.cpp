/*
 * Drives a shown form with simulated clicks and keys and checks that Qt's focus and the form's
 * active control move together. SetUp shows the form and empties log, so log holds just the exit
 * and enter events a test causes. Most tests act on a widget and then compare up to three views:
 * log for the order of events, active() for the control side and QtFocus() for the Qt side. The
 * rest cover a failing exit check, a switch between MDI children and a close the form may refuse.
 */
#include "QtFixture.h"

#include "UserInput.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QRadioButton>
#include <QtTest/QTest>

namespace {

using Log = std::vector<AnsiString>;

class QtFocusTest : public QtBackendTest {
protected:
    void SetUp() override
    {
        ShowTestForm();
        log.clear();
    }
    // The point lies 5 pixels in from the top left corner, which is inside even the labels, only
    // 13 pixels high.
    void click(const char* name) { QTest::mouseClick(WidgetOf(name), Qt::LeftButton, {}, QPoint(5, 5)); }
    // QTest sends the key to the named widget, not to whichever has the focus, so each step must
    // name the control where the previous one ended.
    void key(const char* name, Qt::Key k, Qt::KeyboardModifiers m = {}) { QTest::keyClick(WidgetOf(name), k, m); }
    TWinControl* active() const { return form->ActiveControl(); }
};

TEST_F(QtFocusTest, TheFormOpensWithQtsFocusOnItsActiveControl)
{
    EXPECT_EQ(ControlName(active()), "medCdFilial");
    EXPECT_EQ(QtFocus(), "medCdFilial");
}

TEST_F(QtFocusTest, TabFollowsTheTabOrderRaisingTheExitBeforeTheEnter)
{
    key("medCdFilial", Qt::Key_Tab); // edtNmFilial is disabled: the client group comes next
    EXPECT_EQ(log, (Log{"exit medCdFilial", "enter rbtTodosCliente"}));
    EXPECT_EQ(QtFocus(), "rbtTodosCliente");
    key("rbtTodosCliente", Qt::Key_Tab); // one stop for the radio group, at its checked button
    key("depDtPedIni", Qt::Key_Tab);
    key("depDtPedFin", Qt::Key_Tab);
    EXPECT_EQ(QtFocus(), "cbbReportNames");
    // Going back is tried in both forms a key event can take: Tab with Shift held, then Qt's own
    // Backtab code.
    key("cbbReportNames", Qt::Key_Tab, Qt::ShiftModifier);
    key("depDtPedFin", Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QtFocus(), "depDtPedIni");
    // The log was not cleared on the way, so it covers the whole walk: six moves, each one exit
    // followed by one enter, twelve entries.
    EXPECT_EQ(log, (Log{"exit medCdFilial", "enter rbtTodosCliente", "exit rbtTodosCliente", "enter depDtPedIni",
                        "exit depDtPedIni", "enter depDtPedFin", "exit depDtPedFin", "enter cbbReportNames",
                        "exit cbbReportNames", "enter depDtPedFin", "exit depDtPedFin", "enter depDtPedIni"}));
}

TEST_F(QtFocusTest, AClickIntoAFieldMovesTheFocusThroughTheControls)
{
    click("depDtPedFin");
    EXPECT_EQ(log, (Log{"exit medCdFilial", "enter depDtPedFin"}));
    EXPECT_EQ(ControlName(active()), "depDtPedFin");
    EXPECT_EQ(QtFocus(), "depDtPedFin");
    click("depDtPedFin"); // already there: nothing
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(QtFocusTest, ASpeedButtonClickLeavesTheFocusWhereItWasAndRaisesNoExit)
{
    // The focus first leaves medCdFilial, where the form opens, so that a jump back to the opening
    // field would be noticed.
    click("depDtPedIni");
    log.clear();
    int clicks = 0;
    Find<TSpeedButton>("btnFilial")->OnClick = [&](TObject*) { ++clicks; };
    click("btnFilial");
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(ControlName(active()), "depDtPedIni");
    EXPECT_EQ(QtFocus(), "depDtPedIni");
}

TEST_F(QtFocusTest, ADisabledFieldCannotBeFocusedByAClick)
{
    click("edtNmFilial");
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(ControlName(active()), "medCdFilial");
    EXPECT_EQ(QtFocus(), "medCdFilial");
}

TEST_F(QtFocusTest, AClickOnALabelFocusesItsFocusControl)
{
    // Without this move the label's target would already have the focus, and the test would pass
    // even if the label did nothing.
    click("depDtPedIni");
    click("lblFilial");
    EXPECT_EQ(ControlName(active()), "medCdFilial");
    EXPECT_EQ(QtFocus(), "medCdFilial");
}

TEST_F(QtFocusTest, ARadioClickChecksItThroughTheControlAndRaisesItsClick)
{
    Log clicks;
    auto* lista = Find<TRadioButton>("rbtListaCliente");
    lista->OnClick = [&](TObject*) { clicks.push_back("click rbtListaCliente"); };
    click("rbtListaCliente");
    EXPECT_TRUE(lista->Checked());
    EXPECT_FALSE(Find<TRadioButton>("rbtTodosCliente")->Checked());
    EXPECT_TRUE(WidgetOf<QRadioButton>("rbtListaCliente")->isChecked());
    EXPECT_FALSE(WidgetOf<QRadioButton>("rbtTodosCliente")->isChecked());
    EXPECT_EQ(clicks, Log{"click rbtListaCliente"});
    EXPECT_EQ(log, (Log{"exit medCdFilial", "enter rbtListaCliente"}));
    EXPECT_EQ(QtFocus(), "rbtListaCliente");
    key("rbtListaCliente", Qt::Key_Up); // arrows move through the group, checking as they go
    EXPECT_TRUE(Find<TRadioButton>("rbtTodosCliente")->Checked());
    EXPECT_EQ(QtFocus(), "rbtTodosCliente");
}

// The check of a field that fails: it shows its message, puts the focus back and aborts.
TEST_F(QtFocusTest, AFailedExitCheckKeepsTheFocusAndTheMessageBoxRaisesNoSecondExit)
{
    auto* code = Find<TMaskEdit>("medCdFilial");
    // This handler replaces the one in place, so it logs its own exit. SetFocus has to come before
    // Abort, which leaves the handler by an exception.
    code->OnExit = [this, code](TObject*) {
        log.push_back("exit medCdFilial");
        Application->Prompts().ShowMessage(TMessageKind::Error, "Filial n\xE3o cadastrada.");
        code->SetFocus();
        Abort();
    };
    QStringList shown;
    // Accepting each dialog as soon as it shows keeps its modal loop from blocking the test. Title
    // and text are joined so that one comparison covers both.
    backend->OnDialogShown = [&](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog))
            shown << box->windowTitle() + ": " + box->text();
        dialog.accept();
    };
    click("depDtPedIni");
    Settle();
    EXPECT_EQ(shown, QStringList{QStringLiteral("Erro: Filial não cadastrada.")});
    EXPECT_EQ(log, Log{"exit medCdFilial"});
    EXPECT_EQ(ControlName(active()), "medCdFilial");
    // The main window's focusWidget() is asked here because it remembers the focused child even
    // while the window is inactive, as it may be just after the box.
    EXPECT_EQ(mainWindow->focusWidget(), WidgetOf("medCdFilial"));
    mainWindow->activateWindow(); // as the window manager does once the box is gone
    ASSERT_TRUE(QTest::qWaitForWindowActive(mainWindow));
    Settle();
    EXPECT_EQ(QtFocus(), "medCdFilial");
    EXPECT_EQ(log, Log{"exit medCdFilial"}); // Qt's focus coming back raised nothing
}

TEST_F(QtFocusTest, SwitchingMdiChildrenActivatesTheFormAndGivesTheFocusBackWithoutFocusEvents)
{
    TForm* first = form;
    click("depDtPedIni");
    TForm* second = ShowTestForm("frmOutro");
    ASSERT_EQ(Screen->ActiveForm(), second);
    // ShowTestForm leaves form on the newest form, so it is set back before the helpers are used
    // on the first.
    form = first;
    log.clear();
    int activations = 0;
    first->OnActivate = [&](TObject*) { ++activations; };
    area->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(backend->FormWindow(first)));
    Settle();
    EXPECT_EQ(Screen->ActiveForm(), first);
    EXPECT_EQ(activations, 1);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(QtFocus(), "depDtPedIni");
}

TEST_F(QtFocusTest, TheCloseBoxAsksTheFormWhichClosesTheWindowWhenItAgrees)
{
    // The handler captures answer by reference, so changing it later changes the reply to the next
    // close.
    TCloseAction answer = caNone;
    int asked = 0;
    form->OnClose = [&](TObject*, TCloseAction& action) {
        ++asked;
        action = answer;
    };
    // A QPointer turns null when its widget is deleted, so it can still be tested after the form
    // has gone.
    QPointer<QWidget> window = backend->FormWindow(form);
    window->close();
    Settle();
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible()); // caNone: the form stays
    answer = caFree;
    window->close();
    Settle();
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(Gone(window));
    EXPECT_TRUE(Screen->Forms().empty());
    form = nullptr;
}

} // namespace
