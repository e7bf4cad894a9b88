/*
 * Drives a small form with simulated user input and checks where the focus goes, which events fire
 * and in what order. The fixture's handlers write enter and exit events to a shared log, and a
 * test can set onExit to act in the middle of a move. Message boxes are answered from a queue in
 * backend, so a test must queue the answer before the action that shows the message. The later
 * tests use the same form for buttons, error display, typing and closing.
 */
#include "ExtCtrls.h"
#include "StdCtrls.h"
#include "UserInput.h"
#include "VclFixture.h"

#include <stdexcept>

namespace {

// A form with three edits in a row and a speed button, built in code; each edit logs its events.
class FocusForm : public VclTest {
protected:
    void SetUp() override
    {
        form = new TForm(Application);
        form->SetName("frm");
        for (int i = 0; i < 3; ++i) {
            auto* e = new TEdit(form);
            e->SetName("edt" + IntToStr(i));
            e->SetParent(form);
            e->OnEnter = [this, e](TObject*) { log.push_back("enter " + e->Name()); };
            e->OnExit = [this, e](TObject*) {
                // Reads the active control during the exit, which shows how far the move has got.
                // The entry is written before onExit runs, so it comes ahead of whatever a nested
                // move logs.
                log.push_back("exit " + e->Name() + " active=" + ControlName(form->ActiveControl()));
                if (onExit)
                    onExit(e);
            };
            edits.push_back(e);
        }
        // Neither this nor Show leaves an entry in the log, so a test begins with edt0 focused and
        // the log empty.
        form->SetActiveControl(edits[0]);
        form->Show();
    }

    TForm* form = nullptr;
    std::vector<TEdit*> edits;
    std::vector<AnsiString> log;
    std::function<void(TEdit*)> onExit;
};

TEST_F(FocusForm, ExitRunsAfterTheNewActiveControlIsRecordedThenEnter)
{
    EXPECT_TRUE(edits[0]->Focused());
    ASSERT_TRUE(User::Focus(edits[1]));
    EXPECT_EQ(log, (std::vector<AnsiString>{"exit edt0 active=edt1", "enter edt1"}));
    EXPECT_TRUE(edits[1]->Focused());
}

TEST_F(FocusForm, TabFollowsTabOrderAndSkipsWhatCannotTakeTheFocus)
{
    edits[2]->SetTabOrder(0); // order: edt2, edt0, edt1
    edits[1]->SetEnabled(false);
    User::Key(edits[0], TKey::Tab);
    EXPECT_EQ(form->ActiveControl(), edits[2]); // edt1 disabled: wraps to edt2
    // Going back from the first stop wraps to the last, edt1, which is disabled and passed over,
    // so edt0 is next.
    User::Key(edits[2], TKey::Tab, ssShift);
    EXPECT_EQ(form->ActiveControl(), edits[0]);
}

TEST_F(FocusForm, AMoveInsideAnExitHandlerStopsTheOuterMove)
{
    onExit = [this](TEdit* e) {
        if (e == edits[0])
            edits[0]->SetFocus(); // a failed check puts the focus back
    };
    // The form records edt1, edt0 logs its exit, and the handler moves back to edt0. As edt1 was
    // never entered, it has no exit to report, and the outer move must not go on to enter it.
    User::Focus(edits[1]);
    EXPECT_EQ(form->ActiveControl(), edits[0]);
    EXPECT_EQ(log, (std::vector<AnsiString>{"exit edt0 active=edt1"})); // no enter edt1, no second exit
    log.clear();
    // Without this the handler would pull the focus back again. The move that follows then shows
    // that edt0 still gets a normal exit.
    onExit = nullptr;
    User::Focus(edits[2]);
    EXPECT_EQ(log, (std::vector<AnsiString>{"exit edt0 active=edt2", "enter edt2"}));
}

TEST_F(FocusForm, AnAbortInAnExitHandlerIsSilentAndTheMessageSeesTheNewFocus)
{
    onExit = [this](TEdit* e) {
        if (e != edits[0])
            return;
        Application->Prompts().ShowMessage(TMessageKind::Error, "wrong");
        edits[0]->SetFocus();
        Abort();
    };
    backend.Queue(TAnswer::MakeOk());
    User::Focus(edits[1]);
    // One interaction means that the Abort after the message showed no message of its own.
    ASSERT_EQ(backend.Interactions().size(), 1u);
    EXPECT_EQ(backend.Interactions()[0].Focus, "edt1");
    EXPECT_EQ(form->ActiveControl(), edits[0]);
}

TEST_F(FocusForm, DisabledOrInvisibleControlsCannotTakeTheFocus)
{
    edits[1]->SetEnabled(false);
    edits[2]->SetVisible(false);
    EXPECT_FALSE(edits[1]->CanFocus());
    EXPECT_FALSE(edits[2]->CanFocus());
    // Code that sets the focus gets an exception, while the simulated user just gets false.
    EXPECT_THROW(edits[1]->SetFocus(), EInvalidOperation);
    EXPECT_FALSE(User::Focus(edits[2]));
    EXPECT_EQ(form->ActiveControl(), edits[0]);
    EXPECT_TRUE(log.empty());
}

TEST_F(FocusForm, ActivatingAnotherWindowRaisesNoExitEvent)
{
    auto* other = new TForm(Application);
    auto* edit = new TEdit(other);
    edit->SetParent(other);
    other->Show();
    // Each form keeps its own active control, but a control is focused only while its form is the
    // active window. That is why edt0 has the focus again after BringToFront without being set.
    EXPECT_FALSE(edits[0]->Focused());
    EXPECT_TRUE(edit->Focused());
    form->BringToFront();
    EXPECT_TRUE(edits[0]->Focused());
    EXPECT_TRUE(log.empty());
}

TEST_F(FocusForm, ASpeedButtonLeavesTheFocusWhereItWas)
{
    auto* button = new TSpeedButton(form);
    button->SetParent(form);
    int clicks = 0;
    button->OnClick = [&](TObject*) { ++clicks; };
    User::Click(button);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(edits[0]->Focused());
    EXPECT_TRUE(log.empty());
    button->SetEnabled(false);
    User::Click(button);
    EXPECT_EQ(clicks, 1);
}

TEST_F(FocusForm, RadioButtonsKeepOneCheckedAndClickAfterTheChange)
{
    auto* a = new TRadioButton(form);
    auto* b = new TRadioButton(form);
    a->SetParent(form), b->SetParent(form);
    a->SetChecked(true);
    bool seenChecked = false;
    // The state is read inside the handler, since a check after the click would also pass if the
    // event came before the change.
    b->OnClick = [&](TObject*) { seenChecked = b->Checked(); };
    User::Click(b);
    EXPECT_TRUE(seenChecked);
    EXPECT_FALSE(a->Checked());
    EXPECT_TRUE(b->TabStop());
    EXPECT_FALSE(a->TabStop()); // a radio group is one stop, at its checked button
}

TEST_F(FocusForm, DispatchShowsOrdinaryErrorsAndSwallowsTheAbort)
{
    // One answer serves two dispatches: the error's message uses it, and the Abort must not ask
    // for one. The third dispatch then finds the queue empty.
    backend.Queue(TAnswer::MakeOk());
    Application->Dispatch([] { throw EDatabaseError("connection lost"); });
    Application->Dispatch([] { Abort(); });
    EXPECT_EQ(backend.Messages(), (std::vector<AnsiString>{"connection lost"}));
    EXPECT_THROW(Application->Dispatch([] { throw EDatabaseError("again"); }), EBackendFailure); // no answer
}

// A library's or the system's text is UTF-8: shown in the code page, accents whole.
TEST_F(FocusForm, AForeignExceptionsUtf8TextIsShownInTheCodePage)
{
    backend.Queue(TAnswer::MakeOk());
    // The UTF-8 pairs C3 A7 and C3 A3 each turn into one byte, E7 and E3.
    Application->Dispatch([] { throw std::runtime_error("nenhuma resposta na fila para a sele\xC3\xA7\xC3\xA3o"); });
    EXPECT_EQ(backend.Messages(), (std::vector<AnsiString>{"nenhuma resposta na fila para a sele\xE7\xE3o"}));
}

TEST_F(FocusForm, TypedTextReachesTheFocusedEditAndRaisesOnChange)
{
    int changes = 0;
    edits[1]->OnChange = [&](TObject*) { ++changes; };
    User::Type(edits[1], "ab");
    EXPECT_EQ(edits[1]->Text(), "ab");
    // One change for each character typed, not one for the whole text.
    EXPECT_EQ(changes, 2);
    edits[1]->SetText("code"); // text set by code raises no change
    EXPECT_EQ(changes, 2);
}

TEST_F(FocusForm, ACloseWithCaFreeFreesTheFormAfterTheEvent)
{
    bool closed = false;
    form->OnClose = [&](TObject*, TCloseAction& action) {
        // action is a reference, so the choice reaches the form. Freeing has to wait for the
        // handler to return, because the form's OnClose holds the very function that is running.
        action = caFree;
        closed = true;
    };
    const size_t before = Screen->Forms().size();
    // The form is gone after this call and the pointer must not be used, so the checks rely on a
    // local flag and the screen's list.
    User::Close(form);
    EXPECT_TRUE(closed);
    EXPECT_EQ(Screen->Forms().size(), before - 1);
}

} // namespace
