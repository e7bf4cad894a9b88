/*
 * Builds forms from textual descriptions and checks the components, properties and event handlers
 * that result. Two form classes publish their fields and methods by name, and the resource table
 * links each class name to its description. Creating the derived form applies the base text first
 * and the derived text over it, then runs the creation handler. The Reader fixture registers the
 * descriptions around each test, and the malformed ones are read directly from a table of texts.
 */
#include "ClassBuilder.h"
#include "ExtCtrls.h"
#include "StdCtrls.h"
#include "VclFixture.h"

namespace {

// A base form with two handlers and a derived form that takes the place of one of them.
class TfrmBase : public TForm {
    DECLARE_CLASS(TfrmBase, TForm)
public:
    using TForm::TForm;
    // These start null and are filled by the reader when a component has the name registered for
    // the field below.
    TLabel* lblCode = nullptr;
    TPanel* panTop = nullptr;
    TEdit* edtName = nullptr;
    std::vector<AnsiString> calls;
    void FormCreate(TObject*) { calls.push_back("base FormCreate"); }
    void edtNameExit(TObject*) { calls.push_back("base edtNameExit"); }
};

class TfrmDerived : public TfrmBase {
    DECLARE_CLASS(TfrmDerived, TfrmBase)
public:
    using TfrmBase::TfrmBase;
    TMaskEdit* medCode = nullptr;
    // Not virtual: it hides the base method, and takes its place in descriptions because it is
    // registered under the same name. The base version runs first through an explicit call, which
    // fixes the order of entries in calls.
    void FormCreate(TObject* Sender)
    {
        inherited::FormCreate(Sender);
        calls.push_back("derived FormCreate");
    }
};

// The strings are what descriptions refer to, so they must match the component and handler names
// in the texts. The combo box cbbList has no field here and is looked up by name in the test.
BEGIN_CLASS(TfrmBase)
    .Field("lblCode", &TfrmBase::lblCode)
    .Field("panTop", &TfrmBase::panTop)
    .Field("edtName", &TfrmBase::edtName)
    .Method("FormCreate", &TfrmBase::FormCreate)
    .Method("edtNameExit", &TfrmBase::edtNameExit);
END_CLASS

BEGIN_CLASS(TfrmDerived).Field("medCode", &TfrmDerived::medCode).Method("FormCreate", &TfrmDerived::FormCreate);
END_CLASS

const char kBase[] = R"(object frmBase: TfrmBase
  Caption = 'Base'
  ClientWidth = 200
  OnCreate = FormCreate
  object lblCode: TLabel
    Caption = 'C'#243'digo'
    FocusControl = edtName
  end
  object panTop: TPanel
    Left = 5
    Width = 100
    object edtName: TEdit
      Text = 'x'
      OnExit = edtNameExit
    end
  end
  object cbbList: TComboBox
    Items.Strings = (
      'one'
      'two'
      'three')
  end
end
)";

// "inherited" reopens a component the base made, while "object" adds a new one. Properties not
// mentioned keep their base value: panTop gets width 150 but stays at left 5.
const char kDerived[] = R"(inherited frmDerived: TfrmDerived
  Caption = 'Derived '
  inherited panTop: TPanel
    Width = 150
    object medCode: TMaskEdit
      EditMask = '>aaaa;0; '
      Font.Style = [fsBold]
      Color = clInfoBk
    end
  end
  inherited cbbList: TComboBox
    Items.Strings = (
      'only')
  end
end
)";

// One is taken off each size to leave out the literal's terminating zero.
const PackageResource kResources[] = {{"TFRMBASE", "Base.dfm", kBase, sizeof kBase - 1},
                                      {"TFRMDERIVED", "Derived.dfm", kDerived, sizeof kDerived - 1}};

class Reader : public VclTest {
protected:
    // The VclTest part is constructed first and destroyed last, so the control classes are loaded
    // before these descriptions are registered and unloaded after they are withdrawn. The count
    // must match the entries in kResources.
    Reader() { RegisterModuleResources(kResources, 2); }
    ~Reader() override { UnregisterModuleResources(kResources); }
};

TEST_F(Reader, AppliesTheInheritedDescriptionOnTopOfItsBase)
{
    TfrmDerived* form = nullptr;
    Application->CreateForm(form);
    ASSERT_TRUE(form->lblCode && form->panTop && form->edtName && form->medCode);
    EXPECT_EQ(form->Caption(), "Derived ");
    EXPECT_EQ(form->ClientWidth(), 200);
    EXPECT_EQ(form->panTop->Left(), 5);
    EXPECT_EQ(form->panTop->Width(), 150);
    EXPECT_EQ(form->medCode->Parent(), form->panTop);
    // The literal is split because "d" is a hex digit and would otherwise be read as part of the
    // escape.
    EXPECT_EQ(form->lblCode->Caption(), "C\xF3"
                                        "digo"); // #243 is the 1252 byte
    // A forward reference: the label names edtName before the text reaches that component, so the
    // link has to be resolved later.
    EXPECT_EQ(form->lblCode->FocusControl(), form->edtName);
    EXPECT_EQ(form->medCode->EffectiveFont().Style(), fsBold);
    // Setting Font.Style in the description is enough to detach the control from its parent's
    // font.
    EXPECT_FALSE(form->medCode->ParentFont());
    EXPECT_EQ(form->medCode->Color(), clInfoBk);
    // a list property the derived description sets replaces the base list whole
    auto* list = dynamic_cast<TComboBox*>(form->FindComponent("cbbList"));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->Items()->Lines, std::vector<AnsiString>{"only"});
}

// Descriptions are parsed once per class and kept; a package that brings another text under the
// same name is read anew, and so is the first text once that package has gone.
TEST_F(Reader, EveryFormOfAClassGetsTheDescriptionRegisteredNow)
{
    // Copies the caption out before deleting the form, so each call creates a fresh one from
    // whichever description is registered at that moment.
    auto caption = [] {
        TfrmDerived* form = nullptr;
        Application->CreateForm(form);
        const AnsiString text = form->Caption();
        delete form;
        return text;
    };
    EXPECT_EQ(caption(), "Derived ");
    // The same text again, so that a second creation from the kept description is covered too.
    EXPECT_EQ(caption(), "Derived ");
    static const char replaced[] = "inherited frmDerived: TfrmDerived\n  Caption = 'Replaced'\nend\n";
    const PackageResource other[] = {{"TFRMDERIVED", "Other.dfm", replaced, sizeof replaced - 1}};
    RegisterModuleResources(other, 1);
    EXPECT_EQ(caption(), "Replaced");
    // Has to come before the local table goes out of scope; afterwards the first registration
    // counts again.
    UnregisterModuleResources(other);
    EXPECT_EQ(caption(), "Derived ");
}

TEST_F(Reader, HandlersResolveToTheDerivedClassAndTheBaseStaysCallable)
{
    TfrmDerived* form = nullptr;
    Application->CreateForm(form);
    // OnCreate is set in the base text alone, yet it resolves to the derived method. That method
    // calls the base one, hence two entries from a single event.
    EXPECT_EQ(form->calls, (std::vector<AnsiString>{"base FormCreate", "derived FormCreate"}));
    form->calls.clear();
    ASSERT_TRUE(form->edtName->OnExit);
    form->edtName->OnExit(form->edtName); // only the base has this one
    EXPECT_EQ(form->calls, std::vector<AnsiString>{"base edtNameExit"});
}

TEST_F(Reader, AFailedCreationClearsTheReferenceAndFreesTheForm)
{
    struct TfrmNoDescription : TForm {
        using TForm::TForm;
    };
    TForm* form = nullptr;
    const size_t before = Screen->Forms().size();
    EXPECT_THROW(Application->CreateForm(form), EReadError); // TForm itself has no description
    EXPECT_EQ(form, nullptr);
    // The count is back to its earlier value, so the half-made form is no longer listed on the
    // screen.
    EXPECT_EQ(Screen->Forms().size(), before);
}

// The message is compared as a prefix, so a row may give just the file and line and leave the rest
// of the wording open, as the unterminated string does.
struct BadCase {
    const char* text;
    const char* message;
};

const BadCase kBadCases[] = {
    {"object frmBase: TfrmBase\n  Captoin = 'x'\nend\n",
     "Test.dfm, line 2: property 'Captoin': does not exist in TfrmBase"},
    {"object frmBase: TfrmBase\n  object x: TNoSuchClass\n  end\nend\n",
     "Test.dfm, line 2: class TNoSuchClass is not registered"},
    {"object frmBase: TfrmBase\n  ClientWidth = 'wide'\nend\n",
     "Test.dfm, line 2: property 'ClientWidth': an integer expected, found a string"},
    {"object frmBase: TfrmBase\n  OnCreate = NoSuchHandler\nend\n",
     "Test.dfm, line 2: property 'OnCreate': handler 'NoSuchHandler' is not a published method of TfrmBase"},
    {"object frmBase: TfrmBase\n  ActiveControl = edtMissing\nend\n",
     "Test.dfm, line 2: property 'ActiveControl': component 'edtMissing' not found"},
    {"object frmBase: TfrmBase\n  inherited lblNone: TLabel\n  end\nend\n",
     "Test.dfm, line 2: inherited component 'lblNone' does not exist in the base form"},
    {"object frmBase: TfrmBase\n  Font.Style = [fsHeavy]\nend\n",
     "Test.dfm, line 2: property 'Font.Style': unknown set element fsHeavy"},
    {"object frmBase: TfrmBase\n  FormStyle = fsFloating\nend\n",
     "Test.dfm, line 2: property 'FormStyle': unknown value fsFloating"},
    {"object frmBase: TfrmBase\n  object edtName: TLabel\n  end\nend\n",
     "Test.dfm, line 2: field edtName of TfrmBase does not take a TLabel"},
    {"object frmBase: TfrmBase\n  object lbl: TLabel\n    object inner: TEdit\n    end\n  end\nend\n",
     "Test.dfm, line 3: TEdit cannot be placed inside TLabel"},
    {"object frmBase: TfrmBase\n  Caption = 'unterminated\nend\n", "Test.dfm, line 2: "},
};

TEST_F(Reader, MalformedDescriptionsAreClearErrorsWithTheirLine)
{
    for (const BadCase& c : kBadCases) {
        // A fresh form for each case, so that what was read before one error cannot affect the
        // next.
        TfrmBase form(nullptr);
        try {
            // Reads the text directly, without the registered resources; the last argument is the
            // name that appears in the messages.
            ReadComponentText(&form, c.text, "Test.dfm");
            ADD_FAILURE() << "no error for: " << c.text;
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message().substr(0, std::string(c.message).size()), c.message) << e.Message();
        }
    }
}

} // namespace
