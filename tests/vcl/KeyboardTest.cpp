/*
 * Drives VCL-style controls with simulated keys, clicks and typing, and checks where the focus,
 * selection and events end up. KeyboardForm builds a shown form whose handlers append to one
 * shared log, so a test can compare the order of events as well as the final state. HelpPages adds
 * a temporary directory of help pages and reads back what the headless backend recorded. Separate
 * tests cover shortcut text and the edit-mask state, which need no form. Tests clear the log after
 * their own preparation, because the handlers are already attached when the form is shown.
 */
#include "EditMask.h"
#include "ExtCtrls.h"
#include "Help.h"
#include "StdCtrls.h"
#include "UserInput.h"
#include "VclFixture.h"

#include <filesystem>
#include <fstream>

namespace {

// A form built in code: an edit with a label, a radio group of three in a group box, a combo
// box, and a speed button with a shortcut; each windowed control logs its focus events.
class KeyboardForm : public VclTest {
protected:
    void SetUp() override
    {
        form = new TForm(Application);
        form->SetName("frm");
        edit = add<TEdit>("edt", form);
        label = add<TLabel>("lbl", form);
        label->SetFocusControl(edit);
        group = add<TGroupBox>("grb", form);
        for (const char* name : {"rbtA", "rbtB", "rbtC"})
            radios.push_back(add<TRadioButton>(name, group));
        // Checked before the OnClick handlers are attached below, so this initial choice leaves no
        // entry in the log.
        radios[0]->SetChecked(true);
        combo = add<TComboBox>("cbb", form);
        combo->Items()->Lines = {"um", "dois", "tres"};
        combo->ItemsChanged();
        combo->SetItemIndex(0);
        button = add<TSpeedButton>("sbt", form);
        button->SetShortCut(TShortCut{TKey::F5, ssNone});
        // The focus is read while the click runs, so the entry shows whether the button took it
        // from the edit.
        button->OnClick = [this](TObject*) { log.push_back("click sbt, focus " + ControlName(form->ActiveControl())); };
        // The list type is spelled out because the elements have different pointer types, from
        // which a bare braced list could not be deduced.
        for (TWinControl* w : std::initializer_list<TWinControl*>{edit, radios[0], radios[1], radios[2], combo}) {
            w->OnEnter = [this, w](TObject*) { log.push_back("enter " + w->Name()); };
            w->OnExit = [this, w](TObject*) { log.push_back("exit " + w->Name()); };
        }
        for (TRadioButton* r : radios)
            r->OnClick = [this, r](TObject*) { log.push_back("click " + r->Name()); };
        form->SetActiveControl(edit);
        form->Show();
    }
    // The form is the constructor argument for each control, while the parent may be a container
    // inside it: the radio buttons are made with the form but placed in grb.
    template <typename T> T* add(const char* name, TWinControl* parent)
    {
        auto* c = new T(form);
        c->SetName(name);
        c->SetParent(parent);
        return c;
    }
    AnsiString active() const { return ControlName(form->ActiveControl()); }

    TForm* form = nullptr;
    TEdit* edit = nullptr;
    TLabel* label = nullptr;
    TGroupBox* group = nullptr;
    std::vector<TRadioButton*> radios;
    TComboBox* combo = nullptr;
    TSpeedButton* button = nullptr;
    std::vector<AnsiString> log;
};

TEST_F(KeyboardForm, ArrowsMoveThroughTheRadioGroupCheckingTheButtonReachedAndWrapAround)
{
    User::Focus(radios[0]);
    log.clear();
    User::Key(radios[0], TKey::Down);
    User::Key(radios[1], TKey::Right);
    User::Key(radios[2], TKey::Down); // past the last: the first
    User::Key(radios[0], TKey::Up);   // before the first: the last
    // Each move gives exit, enter, click in that order, so the focus has already moved when
    // OnClick runs. Four keys give twelve entries: A to B, B to C, C round to A, A back round to
    // C.
    EXPECT_EQ(log, (std::vector<AnsiString>{"exit rbtA", "enter rbtB", "click rbtB", "exit rbtB", "enter rbtC",
                                            "click rbtC", "exit rbtC", "enter rbtA", "click rbtA", "exit rbtA",
                                            "enter rbtC", "click rbtC"}));
    EXPECT_TRUE(radios[2]->Checked());
    EXPECT_FALSE(radios[0]->Checked());
    radios[1]->SetEnabled(false); // a button that cannot take the focus is passed over
    // Up from rbtC would reach rbtB, which is now disabled, so the move goes one further to rbtA.
    User::Key(radios[2], TKey::Up);
    EXPECT_EQ(active(), "rbtA");
    log.clear();
    User::Key(radios[0], TKey::Down, ssAlt); // Alt+Down is no arrow of the group
    EXPECT_TRUE(log.empty());
}

TEST_F(KeyboardForm, SpaceAndAPressReleasedOverTheButtonClickIt)
{
    User::Focus(radios[0]);
    User::Key(radios[0], TKey::Tab); // one stop for the group: the combo box next
    EXPECT_EQ(active(), "cbb");
    log.clear();
    User::MouseDown(radios[1]);
    User::MouseUp(radios[1], false); // released elsewhere: no click
    // The press alone moves the focus; checking waits for a release over the button, which is why
    // rbtB is entered but stays unchecked.
    EXPECT_EQ(log, (std::vector<AnsiString>{"exit cbb", "enter rbtB"}));
    EXPECT_FALSE(radios[1]->Checked());
    User::Key(radios[1], TKey::Space);
    EXPECT_TRUE(radios[1]->Checked());
    User::MouseDown(radios[2]);
    User::MouseUp(radios[2], true);
    EXPECT_TRUE(radios[2]->Checked());
    EXPECT_EQ(log.back(), "click rbtC");
}

TEST_F(KeyboardForm, AClickOnALabelFocusesItsControlAndSelectsItsText)
{
    edit->SetText("abc");
    User::Focus(combo);
    User::Click(label);
    EXPECT_EQ(active(), "edt");
    // The focus arrived through the label, and the three characters of "abc" are selected, so the
    // "x" typed next replaces them instead of being added.
    EXPECT_EQ(edit->SelLength(), 3u);
    User::Type(edit, "x"); // typing replaces the selection
    EXPECT_EQ(edit->Text(), "x");
    edit->SetEnabled(false);
    User::Click(label); // a control that cannot take the focus: nothing
    EXPECT_EQ(active(), "edt");
}

TEST_F(KeyboardForm, AKeyTheControlLeavesIsTheShortcutOfAButtonThatLeavesTheFocusWhereItIs)
{
    User::Type(edit, "ab");
    log.clear();
    // The result tells whether anything took the key: true here through the button's shortcut,
    // false below for Ctrl+F5, which matches no shortcut.
    EXPECT_TRUE(User::Key(edit, TKey::F5));
    EXPECT_EQ(log, (std::vector<AnsiString>{"click sbt, focus edt"}));
    EXPECT_EQ(edit->Text(), "ab");
    EXPECT_FALSE(User::Key(edit, TKey::F5, ssCtrl)); // another key: nobody's
    button->SetEnabled(false);
    User::Key(edit, TKey::F5); // a disabled button does nothing
    // Still the one entry from the first F5; neither Ctrl+F5 nor F5 on the disabled button added
    // another.
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(button->ShownHint(), "F5");
    button->SetHint("Visualizar|Visualiza o relat\xF3rio");
    // The shortcut goes in parentheses after the part before the bar, and the part after it is
    // unchanged. With no hint set, the shortcut stood alone, as checked above.
    EXPECT_EQ(button->ShownHint(), "Visualizar (F5)|Visualiza o relat\xF3rio");
}

TEST_F(KeyboardForm, EnterMovesOnAsTabDoesWithTheExitChecksUnlessTurnedOff)
{
    // This takes the place of the OnExit set in SetUp, so it has to write the log entry itself.
    edit->OnExit = [this](TObject*) {
        log.push_back("exit edt");
        if (edit->Text() == "x")
            form->FocusControl(edit); // a check that keeps its field
    };
    log.clear();
    EXPECT_TRUE(User::Key(edit, TKey::Enter));
    EXPECT_EQ(log, (std::vector<AnsiString>{"exit edt", "enter rbtA"}));
    User::Key(radios[0], TKey::Enter);
    // Enter treats the radio group as one stop, as Tab does: from rbtA it goes to the combo box
    // and not to rbtB.
    EXPECT_EQ(active(), "cbb");
    User::Key(combo, TKey::Enter, ssShift); // not Enter alone
    EXPECT_EQ(active(), "cbb");

    User::Type(edit, "x");
    User::Key(edit, TKey::Enter);
    EXPECT_EQ(active(), "edt") << "the exit check kept the field, as with Tab";

    Application->SetEnterMovesFocus(false);
    // The added "y" makes the text differ from "x", so the exit check cannot be what keeps the
    // focus here. The empty log below shows that no exit was even tried.
    User::Type(edit, "y");
    log.clear();
    EXPECT_FALSE(User::Key(edit, TKey::Enter));
    EXPECT_EQ(active(), "edt");
    EXPECT_TRUE(log.empty());
    Application->SetEnterMovesFocus(true);
}

TEST_F(KeyboardForm, TheFieldFocusedWhenItsFormOpensOrIsActivatedAgainHasItsTextSelected)
{
    auto* other = new TForm(Application);
    auto* field = new TEdit(other);
    field->SetParent(other);
    field->SetText("0001");
    other->SetActiveControl(field);
    other->Show();
    EXPECT_EQ(field->SelLength(), 4u) << "at opening";
    User::Type(field, "2");
    EXPECT_EQ(field->Text(), "2");

    edit->SetText("abc");
    // The caret goes to the end with nothing selected, so the three selected characters found
    // after BringToFront come from the activation.
    edit->SetSelection(3, 0);
    form->BringToFront();
    EXPECT_EQ(edit->SelLength(), 3u) << "activated again";
    User::ClickAt(edit, 1); // a click inside the text places the caret as ever
    EXPECT_EQ(edit->SelLength(), 0u);
}

TEST_F(KeyboardForm, TheComboBoxChoosesWithTheArrowsAndIgnoresTheWheel)
{
    int changes = 0;
    combo->OnChange = [&](TObject*) { ++changes; };
    User::Focus(combo);
    User::Key(combo, TKey::Down);
    User::Key(combo, TKey::End);
    EXPECT_EQ(combo->ItemIndex(), 2);
    User::Key(combo, TKey::Up);
    EXPECT_EQ(combo->Text(), "dois");
    // SetUp chose index 0; Down goes to 1, End to 2 and Up back to 1, one change for each key.
    EXPECT_EQ(changes, 3);
    // The wheel is reported as handled although the choice stays put; the index is still 1 at the
    // end of the test.
    EXPECT_TRUE(combo->MouseWheel());
    EXPECT_TRUE(User::Key(combo, TKey::F4)); // opens its list: a matter of the screen
    EXPECT_EQ(combo->ItemIndex(), 1);
}

// One row checks both directions: text is parsed into key and shift, and that result is written
// back and compared with written, which differs from text where parsing is more lenient.
struct ShortCutCase {
    const char* text;
    TKey key;
    TShiftState shift;
    const char* written; // as ShortCutToText gives it back
};
// The rows show what is accepted and then normalised: lower case, a modifier joined without a plus
// sign ("ShiftTab"), modifiers in another order (Ctrl is written before Shift) and the short name
// "Esc".
const ShortCutCase kShortCuts[] = {
    {"F4", TKey::F4, ssNone, "F4"},
    {"alt+down", TKey::Down, ssAlt, "Alt+Down"},
    {"Ctrl+P", TKey::P, ssCtrl, "Ctrl+P"},
    {"ShiftTab", TKey::Tab, ssShift, "Shift+Tab"},
    {"Shift+Ctrl+s", TKey::S, ssCtrl | ssShift, "Ctrl+Shift+S"},
    {"Esc", TKey::Escape, ssNone, "Escape"},
    {"F12", TKey::F12, ssNone, "F12"},
};

TEST(ShortCutText, NamesKeysWithTheirModifiersBothWays)
{
    for (const ShortCutCase& c : kShortCuts) {
        const std::optional<TShortCut> s = TextToShortCut(c.text);
        // An assertion that stops the test, because the lines after it dereference the optional.
        ASSERT_TRUE(s) << c.text;
        EXPECT_EQ(s->Key, c.key) << c.text;
        EXPECT_EQ(s->Shift, c.shift) << c.text;
        EXPECT_EQ(ShortCutToText(*s), c.written) << c.text;
    }
    // Rejected are empty text, function keys outside the range, an unknown modifier, a modifier
    // without a key and a misspelled name.
    for (const char* bad : {"", "F13", "F0", "Hyper+A", "Ctrl+", "Enterr"})
        EXPECT_FALSE(TextToShortCut(bad)) << bad;
}

class HelpPages : public KeyboardForm {
protected:
    void SetUp() override
    {
        KeyboardForm::SetUp();
        // The process id in the name keeps test processes running at the same time out of each
        // other's directory.
        dir = std::filesystem::temp_directory_path() / ("vcl-help-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "AJUDA");
        // Pages exist for the index and context 7 alone, so any other context has to fall back to
        // the index.
        for (const char* page : {"index.html", "7.html"})
            std::ofstream(dir / "AJUDA" / page) << "<html></html>";
        Application->HelpDirectory = dir.string();
        // The file name without its extension names the folder under HelpDirectory: AJUDA.HLP
        // leads to AJUDA.
        form->SetHelpFile("AJUDA.HLP");
        form->SetHelpContext(7);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

TEST_F(HelpPages, F1ShowsThePageOfTheContextTheIndexForAnUnknownOneAndSaysWhenTheFileIsMissing)
{
    User::Key(edit, TKey::F1);
    edit->SetHelpContext(99); // the control's own context comes first; it has no page
    User::Key(edit, TKey::F1);
    form->SetHelpFile("OUTRA.HLP");
    // The missing file is reported in a message, which needs a queued answer; showing a help page
    // needs none.
    backend.Queue(TAnswer::MakeOk());
    User::Key(edit, TKey::F1);
    const auto& seen = backend.Interactions();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].Kind, "help");
    EXPECT_EQ(seen[0].Text, "AJUDA.HLP");
    EXPECT_EQ(seen[0].Context, 7);
    EXPECT_EQ(seen[0].Path, (dir / "AJUDA" / "7.html").string());
    EXPECT_EQ(seen[0].Focus, "edt");
    // The record keeps the context asked for, 99, even though the path is that of the index.
    EXPECT_EQ(seen[1].Context, 99);
    EXPECT_EQ(seen[1].Path, (dir / "AJUDA" / "index.html").string());
    EXPECT_EQ(seen[2].Kind, "message");
    EXPECT_EQ(seen[2].Text, "O arquivo de ajuda 'OUTRA.HLP' n\xE3o foi encontrado em '" + (dir / "OUTRA").string() +
                                "'. Verifique a instala\xE7\xE3o do sistema.");
}

} // namespace

namespace {

TEST(MaskSelection, TypingOrDeletingOverASelectionBlanksItsInputsAndKeepsTheLiterals)
{
    TMaskEditState date("!99/99/9999;1;_");
    date.SetText("01/06/2026");
    // Positions 1 to 5 cover the second day digit, both slashes and the month. Backspace blanks
    // the three digits, leaves the slashes and puts the cursor at the start of the selection.
    date.Select(1, 5); // "1/06/"
    EXPECT_TRUE(date.Backspace());
    EXPECT_EQ(date.EditText(), "0_/__/2026");
    EXPECT_EQ(date.Cursor(), 1u);
    EXPECT_EQ(date.SelLength(), 0u);
    date.SetCursor(10);
    date.SetCursor(6, true); // Shift+Left four times: the year selected
    EXPECT_EQ(date.SelStart(), 6u);
    EXPECT_EQ(date.SelLength(), 4u);
    EXPECT_TRUE(date.TypeChar('1'));
    EXPECT_EQ(date.EditText(), "0_/__/1___");
    // The last typed character is the 1 at position 6, so a click at 9 is brought back to 7.
    // Position 3 is blank too, but lies before that character, so the next click stays where it
    // was made.
    date.ClickAt(9); // past the typed part: the first free position
    EXPECT_EQ(date.Cursor(), 7u);
    date.ClickAt(3);
    EXPECT_EQ(date.Cursor(), 3u);

    TMaskEditState plain("", 0);
    plain.SetText("abcdef");
    plain.Select(1, 3);
    EXPECT_TRUE(plain.TypeChar('X'));
    // Here the selected "bcd" is removed outright, not blanked, and the rest closes up behind the
    // X.
    EXPECT_EQ(plain.EditText(), "aXef");
}

} // namespace
