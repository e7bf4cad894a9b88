/*
 * Runs the base dialog for reports: it lists the definitions of one report code, keeps one chosen
 * and hands its file to the designer component for preview, print, save or edit. Nearly every
 * action turns the combo box index into a path through definitions_, so that vector and the
 * combo's items must be filled together and in the same order, which FillReportNames does. The
 * buttons that need a definition go through requireChosen. Creating or editing a definition fills
 * the list again, with the affected file as the choice.
 */
#include "Dadosgerrel.h"

#include "ClassBuilder.h"
#include "Consiste.h"
#include "Pesqlista.h"
#include "Prompts.h"

#include <algorithm>

TfrmDadosGerRel::TfrmDadosGerRel(TComponent* Owner) : TForm(Owner) {}

void TfrmDadosGerRel::FillReportNames(const AnsiString& choosePath)
{
    TReportListing listing = ListReportDefinitions(ReportDirectory(), ReportCode());
    // The titles below are added in the order of this vector, so combo index i stands for
    // definitions_[i]. Sorting or filtering only one of the two would open the wrong file.
    definitions_ = std::move(listing.Definitions);
    // A definition that cannot be read stays out of the list; the kit names it on the log.
    TStrings* items = cbbReportNames->Items();
    items->Clear();
    // The fallback choice is the first entry, or -1 for an empty list. With three definitions, a
    // choosePath equal to the third one's path gives 2, while a path that is no longer listed
    // gives 0.
    int chosen = definitions_.empty() ? -1 : 0;
    for (size_t i = 0; i < definitions_.size(); ++i) {
        items->Add(definitions_[i].Title);
        if (definitions_[i].Path == choosePath)
            chosen = static_cast<int>(i);
    }
    cbbReportNames->ItemsChanged();
    cbbReportNames->SetItemIndex(chosen);
}

AnsiString TfrmDadosGerRel::ChosenDefinition() const
{
    // The index is -1 when nothing is chosen, so both bounds are tested before it is used on the
    // vector.
    const int i = cbbReportNames->ItemIndex();
    return i >= 0 && i < static_cast<int>(definitions_.size()) ? definitions_[static_cast<size_t>(i)].Path
                                                               : AnsiString();
}

AnsiString TfrmDadosGerRel::requireChosen() const
{
    const AnsiString path = ChosenDefinition();
    if (path.empty())
        MensErro(msgMensagens->Msg("Rel_NaoEscolhido"), true);
    return path;
}

void TfrmDadosGerRel::FormCreate(TObject*)
{
    // Set before the user can start a report from this form.
    rpddPadrao->FailureWording = ListRoutineFailure; // a report's list routines fail as the picker's do
    // No path is asked for, so the first definition becomes the choice.
    FillReportNames("");
    namesFreshFromCreate_ = true;
    if (definitions_.empty())
        MensErro(Format(msgPadrao->Msg("Arq_Rel_Err"), {ReportCode(), ReportDirectory()}), false);
}

// The names filled at creation serve the first activation; later ones read the folder again,
// which other users may have changed meanwhile.
void TfrmDadosGerRel::FormActivate(TObject*)
{
    // The flag works once: the first activation clears it without reading the folder, and from the
    // second on the list is read again with the current choice passed back in.
    if (namesFreshFromCreate_)
        namesFreshFromCreate_ = false;
    else
        FillReportNames(ChosenDefinition());
}

bool TfrmDadosGerRel::KeyDown(TKey key, TShiftState shift)
{
    // Only a plain Esc is consumed here; with Shift, Ctrl or Alt held it goes to the form's normal
    // key handling like the other keys.
    if (key == TKey::Escape && shift == ssNone) {
        Close();
        return true;
    }
    return TForm::KeyDown(key, shift);
}

void TfrmDadosGerRel::FormClose(TObject*, TCloseAction& Action) { Action = caFree; }

void TfrmDadosGerRel::sbtPreviewClick(TObject*) { rpddPadrao->Preview(requireChosen()); }

void TfrmDadosGerRel::sbtPrintClick(TObject*) { rpddPadrao->Print(requireChosen()); }

void TfrmDadosGerRel::sbtSalvarComoClick(TObject*) { rpddPadrao->SaveAs(requireChosen()); }

// Offers editing the chosen definition or a new one; with none to edit, a new one at once.
void TfrmDadosGerRel::sbtReportEditClick(TObject*)
{
    // Without a choice there is nothing to base a report on, hence false. Otherwise a click on the
    // popup's returned item runs that item's action, and a null result does nothing.
    if (ChosenDefinition().empty())
        newReport(false);
    else if (TMenuItem* item = ppmEditReport->Popup(sbtReportEdit))
        item->Click();
}

void TfrmDadosGerRel::mniEditarRelatorioClick(TObject*) { editDefinition(requireChosen()); }

void TfrmDadosGerRel::mniNovoRelatorioClick(TObject*) { newReport(true); }

void TfrmDadosGerRel::editDefinition(const AnsiString& path)
{
    rpddPadrao->Edit(path);
    FillReportNames(path); // the title may have changed
}

// A new definition of this report code, from the chosen one when asked and there is one.
void TfrmDadosGerRel::newReport(bool basedOnChosen)
{
    const std::optional<AnsiString> title = Application->Prompts().PromptText(msgPadrao->Msg("NovoCaption"),
                                                                              msgPadrao->Msg("NovoPrompt"), "");
    // A cancelled prompt and a title of blanks only both end here, before a file is created.
    if (!title || Trim(*title).empty())
        return;
    const AnsiString chosen = basedOnChosen ? ChosenDefinition() : AnsiString();
    // The base text is read before the new file is created. A null pointer tells the creation that
    // there is no base, which differs from a base whose text is empty.
    const AnsiString basedOn = chosen.empty() ? AnsiString() : ReadReportFile(chosen);
    const AnsiString path = CreateReportDefinition(ReportDirectory(), ReportCode(), Trim(*title),
                                                   chosen.empty() ? nullptr : &basedOn);
    // The list must hold the new file before the editor opens, so that it is already the choice;
    // editDefinition fills the list once more afterwards.
    FillReportNames(path);
    editDefinition(path);
}

// Ties the names used in form descriptions to the members. The names are plain strings, so
// renaming a member does not change them, and a description using a name must find it here.
BEGIN_CLASS(TfrmDadosGerRel)
    .Field("lblCodTela", &TfrmDadosGerRel::lblCodTela)
    .Field("grbDadosRel", &TfrmDadosGerRel::grbDadosRel)
    .Field("bvlSeparator", &TfrmDadosGerRel::bvlSeparator)
    .Field("panRelat", &TfrmDadosGerRel::panRelat)
    .Field("cbbReportNames", &TfrmDadosGerRel::cbbReportNames)
    .Field("panMenu", &TfrmDadosGerRel::panMenu)
    .Field("lblCodRel", &TfrmDadosGerRel::lblCodRel)
    .Field("sbtPreview", &TfrmDadosGerRel::sbtPreview)
    .Field("sbtPrint", &TfrmDadosGerRel::sbtPrint)
    .Field("sbtSalvarComo", &TfrmDadosGerRel::sbtSalvarComo)
    .Field("sbtReportEdit", &TfrmDadosGerRel::sbtReportEdit)
    .Field("msgPadrao", &TfrmDadosGerRel::msgPadrao)
    .Field("msgMensagens", &TfrmDadosGerRel::msgMensagens)
    .Field("rpddPadrao", &TfrmDadosGerRel::rpddPadrao)
    .Field("svdSaveReport", &TfrmDadosGerRel::svdSaveReport)
    .Field("ppmEditReport", &TfrmDadosGerRel::ppmEditReport)
    .Field("mniEditarRelatorio", &TfrmDadosGerRel::mniEditarRelatorio)
    .Field("mniNovoRelatorio", &TfrmDadosGerRel::mniNovoRelatorio)
    .Field("ppmSalvarRelatorio", &TfrmDadosGerRel::ppmSalvarRelatorio)
    .Field("mniSalvarComo", &TfrmDadosGerRel::mniSalvarComo)
    .Field("netQRDesign", &TfrmDadosGerRel::netQRDesign)
    .Method("FormCreate", &TfrmDadosGerRel::FormCreate)
    .Method("FormActivate", &TfrmDadosGerRel::FormActivate)
    .Method("FormClose", &TfrmDadosGerRel::FormClose)
    .Method("sbtPreviewClick", &TfrmDadosGerRel::sbtPreviewClick)
    .Method("sbtPrintClick", &TfrmDadosGerRel::sbtPrintClick)
    .Method("sbtSalvarComoClick", &TfrmDadosGerRel::sbtSalvarComoClick)
    .Method("sbtReportEditClick", &TfrmDadosGerRel::sbtReportEditClick)
    .Method("mniEditarRelatorioClick", &TfrmDadosGerRel::mniEditarRelatorioClick)
    .Method("mniNovoRelatorioClick", &TfrmDadosGerRel::mniNovoRelatorioClick);
END_CLASS
