/*
 * Drives a report form and the base form it inherits from against a headless backend, from
 * creation to closing. Definitions are written to the report folder before the form is created,
 * because creation fills the chooser from that folder. Answers to messages, prompts and the save
 * dialog are queued before the step that asks for them, and what the backend recorded is compared
 * afterwards, in order. The form's own Log shows when its handlers ran.
 */
#include "FrmFixture.h"

#include "DtmDBGeral.h"
#include "ReportFiles.h"
#include "UserInput.h"

#include <QFile>

namespace {

std::vector<AnsiString> items(TComboBox* combo) { return combo->Items()->Lines; }

// Compares addresses and never follows the pointer, so it can still be asked about a form that
// closing has freed.
bool isOpen(TCustomForm* form)
{
    const auto& forms = Screen->Forms();
    return std::find(forms.begin(), forms.end(), form) != forms.end();
}

// Gives one entry for each interaction, in the order recorded: a kind with an action becomes
// "report:preview", a kind without one stays "prompt".
std::vector<AnsiString> reportActions(const THeadlessBackend& backend)
{
    std::vector<AnsiString> actions;
    for (const TInteraction& i : backend.Interactions())
        actions.push_back(i.Kind + (i.Action.empty() ? "" : ":" + i.Action));
    return actions;
}

using Dadosgerrel = FrmFixture;

} // namespace

TEST_F(Dadosgerrel, InheritedComponentsCarryTheDerivedChanges)
{
    // Without a definition for this code, creation would show a message, and no answer is queued
    // for one here.
    WriteDefinition("t.rpt", "Tst01", "Filiais");
    TfrmTeste* form = CreateTestForm();
    // Changed by the derived description.
    EXPECT_EQ(form->ClientWidth(), 316);
    EXPECT_EQ(form->lblCodTela->Width(), 52);
    // The screen label shows the code in capitals, while ReportCode() below keeps it as Tst01.
    EXPECT_EQ(form->lblCodTela->Caption(), "TST01");
    EXPECT_EQ(form->grbDadosRel->Width(), 316);
    EXPECT_EQ(form->grbDadosRel->Height(), 156);
    EXPECT_EQ(form->panRelat->Width(), 312);
    EXPECT_EQ(form->cbbReportNames->Width(), 243);
    EXPECT_EQ(form->panMenu->Width(), 316);
    EXPECT_EQ(form->lblCodRel->Left(), 254);
    EXPECT_EQ(form->ReportCode(), "Tst01");
    EXPECT_EQ(form->msgPadrao->Messages()->Count(), 4); // the derived table replaced the base's whole
    EXPECT_EQ(form->msgPadrao->Msg("Outra"), "Outra mensagem");
    EXPECT_EQ(form->msgPadrao->Msg("NovoCaption"), "T\xEDtulo");
    // Kept from the base description.
    EXPECT_EQ(form->ClientHeight(), 183);
    EXPECT_EQ(form->bvlSeparator->Width(), 316);
    EXPECT_EQ(form->bvlSeparator->Parent(), form->grbDadosRel);
    EXPECT_EQ(form->panRelat->Parent(), form->grbDadosRel);
    EXPECT_EQ(form->cbbReportNames->Parent(), form->panRelat);
    EXPECT_EQ(form->cbbReportNames->Style(), csDropDownList);
    EXPECT_EQ(form->lblCodRel->Parent(), form->panMenu);
    EXPECT_EQ(form->lblCodTela->Parent(), form->panMenu);
    // The menu panel must end exactly at the client height the base gave, 183.
    EXPECT_EQ(form->panMenu->Top() + form->panMenu->Height(), 183);
    EXPECT_EQ(form->msgMensagens->Msg("Rel_NaoEscolhido"), "Escolha um relat\xF3rio na lista.");
    const std::pair<TSpeedButton*, const char*> buttons[] = {{form->sbtPreview, "Visualizar"},
                                                             {form->sbtPrint, "Imprimir"},
                                                             {form->sbtSalvarComo, "Salvar como"},
                                                             {form->sbtReportEdit, "Editar relat\xF3rio"}};
    for (const auto& [button, hint] : buttons) {
        EXPECT_EQ(button->Parent(), form->panMenu) << hint;
        EXPECT_EQ(button->Hint(), hint);
        // A bitmap file starts with the letters BM, so this tells that the picture's bytes came
        // through from the description.
        EXPECT_EQ(button->Glyph()->Data().substr(0, 2), "BM") << hint;
        EXPECT_EQ(button->NumGlyphs(), 2) << hint;
        // Each button must end before the screen code label starts, and that label before the
        // report code: a wider button or caption can break this.
        EXPECT_LT(button->Left() + button->Width(), form->lblCodTela->Left()) << hint;
    }
    EXPECT_LT(form->lblCodTela->Left() + form->lblCodTela->Width(), form->lblCodRel->Left());
    ASSERT_EQ(form->ppmEditReport->Items().size(), 2u);
    EXPECT_EQ(form->ppmEditReport->Items()[0]->Caption(), "Editar relat\xF3rio atual");
    EXPECT_EQ(form->ppmEditReport->Items()[1]->Caption(), "Novo relat\xF3rio");
    EXPECT_NE(form->netQRDesign, nullptr);
    // These three objects belong to the data module, not the form, so the references have to be
    // resolved across modules.
    EXPECT_EQ(form->rpddPadrao->ADOConnection(), dtmDBGeral->adcGeral);
    EXPECT_EQ(form->rpddPadrao->DataBase(), dtmDBGeral->dtbGeral);
    EXPECT_EQ(form->rpddPadrao->Transaction(), dtmDBGeral->ibtGeral);
    EXPECT_EQ(form->rpddPadrao->SaveDialog(), form->svdSaveReport);
    // Tells just that a handler is bound; the test of the report actions shows it running.
    EXPECT_TRUE(form->rpddPadrao->BeforeGetQueryParams);
}

TEST_F(Dadosgerrel, TheDerivedFormCreateRunsWithTheBaseOneInside)
{
    WriteDefinition("b.rpt", "Tst01", "Beta");
    // The code matches whatever its letter case, so this file is listed with b.rpt, while c.rpt
    // has another code and is left out.
    WriteDefinition("a.rpt", "TST01", "Alfa");
    WriteDefinition("c.rpt", "Tst02", "Outro");
    TfrmTeste* form = CreateTestForm();
    // The first line is logged while the chooser is still empty, the second once the base step has
    // filled it with the two matching definitions. A derived handler can thus rely on the list
    // only after the base one has run.
    EXPECT_EQ(form->Log,
              (std::vector<AnsiString>{"derived FormCreate, chooser 0", "after base FormCreate, chooser 2"}));
    EXPECT_EQ(items(form->cbbReportNames), (std::vector<AnsiString>{"Alfa", "Beta"}));
    EXPECT_EQ(form->cbbReportNames->ItemIndex(), 0);
    EXPECT_EQ(form->ChosenDefinition(), ReportFolder() + "/a.rpt");
    EXPECT_TRUE(backend_.Messages().empty());

    // Activation keeps the list current and the choice where it was.
    form->cbbReportNames->SetItemIndex(1);
    // By file name this one would come first, by title it comes last: the list below shows that
    // the title decides.
    WriteDefinition("0.rpt", "Tst01", "Zeta");
    form->FormActivate(form);
    EXPECT_EQ(items(form->cbbReportNames), (std::vector<AnsiString>{"Alfa", "Beta", "Zeta"}));
    EXPECT_EQ(form->cbbReportNames->Text(), "Beta");
}

// The kit names it on the log; the form stays quiet, so a batch run of the others goes on.
TEST_F(Dadosgerrel, ADefinitionThatCannotBeReadIsLeftOutWithoutAMessage)
{
    // A good definition beside the bad one shows that the bad file costs the list nothing but
    // itself.
    WriteDefinition("a.rpt", "Tst01", "Alfa");
    const AnsiString bad = ReportFolder() + "/b.rpt";
    {
        // The file closes at the end of this block, so its text is written out before the form
        // reads the folder.
        QFile f(QString::fromStdString(bad));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Report ]\nCode = Tst01\nTitle = Beta\n");
    }
    TfrmTeste* form = CreateTestForm();
    EXPECT_TRUE(backend_.Messages().empty());
    EXPECT_EQ(items(form->cbbReportNames), std::vector<AnsiString>{"Alfa"});
    form->FormActivate(form);
    EXPECT_TRUE(backend_.Messages().empty());
}

TEST_F(Dadosgerrel, NoDefinitionShowsArqRelErrAndTheFormStaysOpen)
{
    WriteDefinition("c.rpt", "Tst02", "Outro");
    // Queued before the form is made, since the message comes up during creation.
    backend_.Queue(TAnswer::MakeOk());
    TfrmTeste* form = CreateTestForm();
    // The message carries the code and the folder searched; the definition in c.rpt does not
    // count, as its code is another.
    EXPECT_EQ(backend_.Messages(), std::vector<AnsiString>{"Sem defini\xE7\xE3o 'Tst01' em '" + ReportFolder() + "'."});
    ASSERT_TRUE(isOpen(form));
    EXPECT_TRUE(form->Visible());
    EXPECT_TRUE(form->cbbReportNames->Items()->Lines.empty());
    EXPECT_EQ(form->ChosenDefinition(), "");

    // With nothing chosen the output actions say so, and nothing runs.
    backend_.ClearInteractions();
    backend_.Queue(TAnswer::MakeOk());
    User::Click(form->sbtPreview);
    EXPECT_EQ(backend_.Messages(), std::vector<AnsiString>{"Escolha um relat\xF3rio na lista."});
    // Still the two lines from creation: no "params" line was added, so the handler that fills the
    // query parameters did not run.
    EXPECT_EQ(form->Log.size(), 2u);
    EXPECT_TRUE(isOpen(form));
}

TEST_F(Dadosgerrel, CloseFreesTheForm)
{
    WriteDefinition("t.rpt", "Tst01", "Filiais");
    TfrmTeste* form = CreateTestForm();
    // Starts as something other than caFree, so the value checked below can only have been set by
    // FormClose.
    TCloseAction action = caHide;
    form->FormClose(form, action);
    EXPECT_EQ(action, caFree);
    // Calling the handler directly only sets the action; the form goes when it is really closed,
    // on the next line.
    ASSERT_TRUE(isOpen(form));
    User::Close(form);
    EXPECT_FALSE(isOpen(form));
}

TEST_F(Dadosgerrel, ReportActionsReachTheBackendWithTheEventBoundByTheDerivedDescription)
{
    WriteDefinition("t.rpt", "Tst01", "Filiais");
    TfrmTeste* form = CreateTestForm();
    User::Click(form->sbtPreview);
    // Changed between two clicks: preview has run with 0002, and print must pick up 0010, so the
    // parameter is read anew for each run.
    form->Branch = "0010";
    User::Click(form->sbtPrint);
    const AnsiString csv = ReportFolder() + "/filiais.csv";
    backend_.Queue(TAnswer::MakeSave(csv));
    User::Click(form->sbtSalvarComo);
    User::Click(form->sbtReportEdit);
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(backend_.Messages().empty()) << backend_.Messages().front();

    // Four clicks give five entries, because saving records the file dialog and then the report.
    // The saved report is therefore at index 3, not 2.
    EXPECT_EQ(reportActions(backend_),
              (std::vector<AnsiString>{"report:preview", "report:print", "savefile", "report:save", "report:edit"}));
    const auto& shown = backend_.Interactions();
    EXPECT_EQ(shown[0].Params, (std::vector<std::pair<AnsiString, AnsiString>>{{"P_CDFILIAL", "0002"}}));
    EXPECT_EQ(shown[0].Rows, 3u); // every branch but 0002
    EXPECT_EQ(shown[0].Report, "Filiais");
    EXPECT_EQ(shown[1].Params.at(0).second, "0010");
    EXPECT_EQ(shown[3].Path, csv);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(csv)));
    // One "params" line for each of the four clicks: editing asks for the parameters too.
    EXPECT_EQ(form->Log, (std::vector<AnsiString>{"derived FormCreate, chooser 0", "after base FormCreate, chooser 1",
                                                  "params 1", "params 1", "params 1", "params 1"}));
}

TEST_F(Dadosgerrel, EditWithNothingChosenCreatesANewReportOfTheCode)
{
    backend_.Queue(TAnswer::MakeOk()); // Arq_Rel_Err
    TfrmTeste* form = CreateTestForm();
    backend_.ClearInteractions();

    // A cancelled title prompt must leave the folder without a new definition.
    backend_.Queue(TAnswer::MakeCancel(TAnswer::Text));
    User::Click(form->sbtReportEdit);
    EXPECT_TRUE(ListReportDefinitions(ReportFolder(), "Tst01").Definitions.empty());

    backend_.Queue(TAnswer::MakeText("Novo relat\xF3rio de teste"));
    User::Click(form->sbtReportEdit);
    // Two prompts but one edit: the cancelled click went no further than its prompt.
    EXPECT_EQ(reportActions(backend_), (std::vector<AnsiString>{"prompt", "prompt", "report:edit"}));
    // The caption comes from the NovoCaption message, which the derived table sets, followed by
    // the prompt's own text.
    EXPECT_EQ(backend_.Interactions()[1].Text, "T\xEDtulo: Informe o t\xEDtulo:");
    EXPECT_EQ(items(form->cbbReportNames), std::vector<AnsiString>{"Novo relat\xF3rio de teste"});
    // The new file takes its name from the report code, not from the title typed, and becomes the
    // chosen one at once.
    EXPECT_EQ(form->ChosenDefinition(), ReportFolder() + "/Tst01.rpt");
    EXPECT_EQ(LoadReportDefinition(form->ChosenDefinition()).Code, "Tst01");
}

TEST_F(Dadosgerrel, TheMenuItemsChooseBetweenEditingAndANewReport)
{
    const AnsiString first = WriteDefinition("t.rpt", "Tst01", "Filiais");
    TfrmTeste* form = CreateTestForm();
    // Answers the title prompt of the new report; editing the current one asks nothing, so one
    // answer is enough for both menu items.
    backend_.Queue(TAnswer::MakeText("C\xF3pia"));
    Application->Dispatch([&] { form->mniNovoRelatorio->Click(); });
    EXPECT_EQ(items(form->cbbReportNames), (std::vector<AnsiString>{"C\xF3pia", "Filiais"}));
    const AnsiString copy = form->ChosenDefinition();
    EXPECT_EQ(LoadReportDefinition(copy).Sql, LoadReportDefinition(first).Sql); // based on the chosen one
    // The copy became the choice when it was made, so this edits the copy and not Filiais, as the
    // last check confirms.
    Application->Dispatch([&] { form->mniEditarRelatorio->Click(); });
    EXPECT_EQ(reportActions(backend_), (std::vector<AnsiString>{"prompt", "report:edit", "report:edit"}));
    EXPECT_EQ(backend_.Interactions().back().Report, "C\xF3pia");
}
