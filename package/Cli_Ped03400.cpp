/*
 * Runs the dialog that gathers the branch, order dates and clients of a report and passes them to
 * the report's queries. CriaRelPedParcAtend opens the form, and PresetBranch fills in the current
 * branch. Leaving a field checks it leniently, while preview, print and save first run
 * CheckAllInputs, where a failed check throws, so the inherited action does not start. Once the
 * checks pass, rpddPadraoBeforeGetQueryParams copies the same controls into the query parameters.
 * The branch search and the branch check share qryFilial, so each sets both of its parameters
 * before use.
 */
#include "Cli_Ped03400.h"

#include "ClassBuilder.h"
#include "Consiste.h"
#include "EditMask.h"
#include "Forms.h"
#include "Orvalis.h"
#include "Pesqlista.h"
#include "Qrddlgs.h"

// Valid for reuse only while boIdCriado is true; the flag, not a null test on this pointer,
// decides whether a form is created.
TfrmRelPedParcAtend* frmRelPedParcAtend = nullptr;
bool boIdCriado = false;

// Opens the dialog or brings the one already open to the front, so a second call keeps what the
// user has typed.
void CriaRelPedParcAtend()
{
    Screen->SetCursor(crHourGlass);
    try {
        if (!boIdCriado) {
            // The flag is set only after CreateForm returns, so a creation that throws leaves it
            // false and the next call tries again.
            Application->CreateForm(frmRelPedParcAtend);
            boIdCriado = true;
        }
        frmRelPedParcAtend->Show();
        frmRelPedParcAtend->BringToFront();
    } catch (...) {
        Screen->SetCursor(crDefault); // a failed opening leaves no busy cursor behind
        throw;
    }
    Screen->SetCursor(crDefault);
}

void IniProc() { CriaRelPedParcAtend(); }

TfrmRelPedParcAtend::TfrmRelPedParcAtend(TComponent* Owner) : TfrmDadosGerRel(Owner) {}

// A field that cannot take the focus (the branch locked to the current one) keeps it where it is.
void TfrmRelPedParcAtend::RestoreFocus(TWinControl* control)
{
    if (control->CanFocus())
        control->SetFocus();
}

void TfrmRelPedParcAtend::FormCreate(TObject* Sender)
{
    // The base class sets itself up first, then the branch controls receive their starting values.
    inherited::FormCreate(Sender);
    PresetBranch();
}

void TfrmRelPedParcAtend::FormActivate(TObject* Sender)
{
    inherited::FormActivate(Sender);
    Refresh();
}

void TfrmRelPedParcAtend::FormClose(TObject* Sender, TCloseAction& Action)
{
    inherited::FormClose(Sender, Action);
    // With the flag down, the next CriaRelPedParcAtend creates a new form instead of showing this
    // one.
    boIdCriado = false;
}

// ---- Branch

void TfrmRelPedParcAtend::PresetBranch()
{
    // When ModuFili() is true, the label, code box and search button are all disabled and the
    // branch stays at FiliProc(). Otherwise that branch is only a starting value the user can
    // change.
    lblFilial->SetEnabled(!ModuFili());
    medCdFilial->SetEnabled(!ModuFili());
    btnFilial->SetEnabled(!ModuFili());
    // The code goes in before the name because medCdFilialChange blanks the name.
    medCdFilial->SetText(FiliProc());
    edtNmFilial->SetText(NomeFiliProc());
}

// Checks the branch code and shows its name. A blank code passes when the field is left (mandatory
// false) but is an error from CheckAllInputs (mandatory true); a code that is filled in is looked
// up either way.
void TfrmRelPedParcAtend::Vd_CdFilial(bool mandatory)
{
    const bool empty = EmptyString(medCdFilial->Text());
    try {
        if (mandatory && empty)
            MensErro(msgPadrao->Msg("Filial_Inf"), true);
        if (empty)
            return;
        // The adjusted code is written back to the box, so the lookup here and the report
        // parameter later use the same text.
        medCdFilial->SetText(Ajusta(medCdFilial->Text(), 4));
        // The query may still be open from a search or an earlier check, so it is closed before
        // its parameters change and reopened to read fresh rows.
        qryFilial->Close();
        qryFilial->ParamByName("P_CDFILIAL")->SetAsString(medCdFilial->Text());
        qryFilial->ParamByName("P_TCDFILIAL")->SetAsString("");
        qryFilial->Open();
        if (qryFilial->IsEmpty())
            MensErro(msgPadrao->Msg("Cod_NCad"), true);
        edtNmFilial->SetText(qryFilialNMFILIAL->AsString());
    } catch (...) {
        // Covers a failed query as well as a failed check: focus goes back to the code, and the
        // rethrow stops the caller.
        RestoreFocus(medCdFilial);
        throw;
    }
}

void TfrmRelPedParcAtend::medCdFilialExit(TObject*) { Vd_CdFilial(false); }

// A name belongs to the code it was looked up for, so editing the code blanks it until Vd_CdFilial
// finds the new one.
void TfrmRelPedParcAtend::medCdFilialChange(TObject*) { edtNmFilial->SetText(""); }

// Sets the parameters the opposite way to Vd_CdFilial: code blank and P_TCDFILIAL at "T". Both
// must be set, or the values of the last lookup would remain.
void TfrmRelPedParcAtend::btnFilialBeforePesq(TObject*, bool&)
{
    qryFilial->Close();
    qryFilial->ParamByName("P_CDFILIAL")->SetAsString("");
    qryFilial->ParamByName("P_TCDFILIAL")->SetAsString("T");
}

void TfrmRelPedParcAtend::btnFilialAfterPesq(TObject*)
{
    edtNmFilial->SetText(qryFilialNMFILIAL->AsString());
    medCdFilial->SetText(qryFilialCDFILIAL->AsString());
}

// ---- Order dates

void TfrmRelPedParcAtend::Vd_DataCampo(TDateEditPlus* field, const AnsiString& keyEmpty, bool mandatory)
{
    // Shared by both dates; keyEmpty picks the message for a missing one. Blank text skips the
    // validity test, so an optional empty date passes, while text that is no date fails whether
    // mandatory or not.
    const bool empty = EmptyString(field->Text());
    try {
        if (mandatory && empty)
            MensErro(msgPadrao->Msg(keyEmpty), true);
        if (!empty && !field->IsDateValid())
            MensErro("'" + field->EditText() + "'" + " " + msgPadrao->Msg("DATA_INV"), true);
    } catch (...) {
        RestoreFocus(field);
        throw;
    }
}

void TfrmRelPedParcAtend::Vd_DataIni(bool mandatory) { Vd_DataCampo(depDtPedIni, "DataIni_Deve", mandatory); }

void TfrmRelPedParcAtend::Vd_DataFim(bool mandatory) { Vd_DataCampo(depDtPedFin, "DataFin_Deve", mandatory); }

// Checks the order of the two dates, and passes if either is blank. From 10 March to 10 March is
// accepted as a one-day period; from 10 March to 9 March is refused.
void TfrmRelPedParcAtend::Vd_Data()
{
    if (EmptyString(depDtPedIni->Text()) || EmptyString(depDtPedFin->Text()))
        return;
    const TDateTime start = depDtPedIni->GetDate();
    const TDateTime end = depDtPedFin->GetDate();
    if (end < start) {
        // Focus moves before MensErro because this method has no catch block to do it afterwards.
        RestoreFocus(depDtPedIni);
        MensErro(msgPadrao->Msg("DataIni>DataFin"), true);
    }
}

void TfrmRelPedParcAtend::depDtPedIniExit(TObject*) { Vd_DataIni(false); }

void TfrmRelPedParcAtend::depDtPedFinExit(TObject*) { Vd_DataFim(false); }

// ---- Clients

void TfrmRelPedParcAtend::rbtTodosClienteClick(TObject*) { btnCliente->SetEnabled(rbtListaCliente->Checked()); }

// Both radio handlers read the same button, so the search button's state is right whichever was
// clicked. The picked list is kept when the user switches to all clients.
void TfrmRelPedParcAtend::rbtListaClienteClick(TObject*) { btnCliente->SetEnabled(rbtListaCliente->Checked()); }

// Lets the user pick clients into stListaCliente, which CheckAllInputs and the report parameters
// read later.
void TfrmRelPedParcAtend::btnClienteClick(TObject*)
{
    try {
        qryCliente->Close();
        qryCliente->ParamByName("P_TCDCLIENTE")->SetAsString("T");
        qryCliente->ParamByName("P_CDCLIENTE")->SetAsString("");
        // One string carries two messages split by "|": the title and the text for when there are
        // no clients.
        const AnsiString title = msgPadrao->Msg("Cliente") + "|" + msgPadrao->Msg("NaoHaCliente");
        PesquisaLista(dtsCliente__, "CDCLIENTE", title, false, stListaCliente);
    } catch (...) {
        Application->LogCurrentFailure(); // ends quietly, yet the host learns why
        RestoreFocus(rbtListaCliente);
    }
}

// Supplies the display text only. Number and person type are read from the same current row,
// because the type selects the mask.
void TfrmRelPedParcAtend::qryClienteNRINSJURCLIEGetText(TField*, AnsiString& Text, bool)
{
    const AnsiString number = qryClienteNRINSJURCLIE->AsString();
    const AnsiString mask = PictPess(qryClienteIDTPIJURCLIE->AsString());
    Text = FormatMaskText(mask, number);
}

// ---- Report actions

// The field being typed in is checked as if it were left: report and search buttons take no
// focus, so clicking them ran no exit check.
void TfrmRelPedParcAtend::RecheckFocusedField()
{
    if (medCdFilial->Focused())
        medCdFilialExit(medCdFilial);
    else if (depDtPedIni->Focused())
        depDtPedIniExit(depDtPedIni);
    else if (depDtPedFin->Focused())
        depDtPedFinExit(depDtPedFin);
}

// Stops at the first failure, as each check throws. Vd_Data comes after the single date checks
// because it calls GetDate on both fields and relies on them holding valid dates.
void TfrmRelPedParcAtend::CheckAllInputs()
{
    Vd_CdFilial(true);
    Vd_DataIni(true);
    Vd_DataFim(true);
    Vd_Data();
    // An empty list matters only when the list option is chosen; with all clients selected it is
    // ignored.
    if (rbtListaCliente->Checked() && EmptyString(stListaCliente)) {
        RestoreFocus(rbtListaCliente);
        MensErro(msgPadrao->Msg("Cliente_deve"), true);
    }
}

// Both checks must come before the inherited call, which starts the preview; printing and saving
// follow the same pattern.
void TfrmRelPedParcAtend::sbtPreviewClick(TObject* Sender)
{
    RecheckFocusedField();
    CheckAllInputs();
    inherited::sbtPreviewClick(Sender);
}

void TfrmRelPedParcAtend::sbtPrintClick(TObject* Sender)
{
    RecheckFocusedField();
    CheckAllInputs();
    inherited::sbtPrintClick(Sender);
}

void TfrmRelPedParcAtend::sbtSalvarComoClick(TObject* Sender)
{
    RecheckFocusedField();
    CheckAllInputs();
    inherited::sbtSalvarComoClick(Sender);
}

// Only the focused field is checked here, so the report can be edited while mandatory inputs are
// still blank.
void TfrmRelPedParcAtend::sbtReportEditClick(TObject* Sender)
{
    RecheckFocusedField();
    inherited::sbtReportEditClick(Sender);
}

// Fills in just the parameters a query declares, so queries that use only some of them can share
// this handler.
void TfrmRelPedParcAtend::rpddPadraoBeforeGetQueryParams(TParams* Params, bool&)
{
    if (ExistParam(Params, "P_CDFILIAL"))
        Params->ParamByName("P_CDFILIAL")->SetAsString(medCdFilial->Text());
    if (ExistParam(Params, "P_DTPEDINI"))
        Params->ParamByName("P_DTPEDINI")->SetAsDateTime(depDtPedIni->GetDate());
    if (ExistParam(Params, "P_DTPEDFIN"))
        Params->ParamByName("P_DTPEDFIN")->SetAsDateTime(depDtPedFin->GetDate());
    // "T" stands for all clients and is sent even if an earlier picked list is still held;
    // otherwise the trimmed list goes out.
    if (ExistParam(Params, "L_CLIENTE"))
        Params->ParamByName("L_CLIENTE")
            ->SetAsString(rbtTodosCliente->Checked() ? AnsiString("T") : Trim(stListaCliente));
}

using T = TfrmRelPedParcAtend;
// Ties names to members for the form descriptions and the host. A control or handler that is
// renamed or added must be changed here too, with the string matching the name used there.
BEGIN_CLASS(TfrmRelPedParcAtend)
    .Field("panFilial", &T::panFilial)
    .Field("lblFilial", &T::lblFilial)
    .Field("btnFilial", &T::btnFilial)
    .Field("medCdFilial", &T::medCdFilial)
    .Field("edtNmFilial", &T::edtNmFilial)
    .Field("dtsFilial", &T::dtsFilial)
    .Field("grbDataPedido", &T::grbDataPedido)
    .Field("lblDeVenda", &T::lblDeVenda)
    .Field("lblAteVenda", &T::lblAteVenda)
    .Field("depDtPedIni", &T::depDtPedIni)
    .Field("depDtPedFin", &T::depDtPedFin)
    .Field("grbCliente", &T::grbCliente)
    .Field("btnCliente", &T::btnCliente)
    .Field("rbtTodosCliente", &T::rbtTodosCliente)
    .Field("rbtListaCliente", &T::rbtListaCliente)
    .Field("dtsCliente__", &T::dtsCliente__)
    .Field("qryFilial", &T::qryFilial)
    .Field("qryCliente", &T::qryCliente)
    .Field("qryFilialCDFILIAL", &T::qryFilialCDFILIAL)
    .Field("qryFilialNMFILIAL", &T::qryFilialNMFILIAL)
    .Field("qryClienteCDCLIENTE", &T::qryClienteCDCLIENTE)
    .Field("qryClienteNRINSJURCLIE", &T::qryClienteNRINSJURCLIE)
    .Field("qryClienteNMRAZSOCCLIE", &T::qryClienteNMRAZSOCCLIE)
    .Field("qryClienteIDTPIJURCLIE", &T::qryClienteIDTPIJURCLIE)
    .Method("btnFilialAfterPesq", &T::btnFilialAfterPesq)
    .Method("btnFilialBeforePesq", &T::btnFilialBeforePesq)
    .Method("medCdFilialChange", &T::medCdFilialChange)
    .Method("btnClienteClick", &T::btnClienteClick)
    .Method("rbtTodosClienteClick", &T::rbtTodosClienteClick)
    .Method("sbtPreviewClick", &T::sbtPreviewClick)
    .Method("sbtSalvarComoClick", &T::sbtSalvarComoClick)
    .Method("sbtPrintClick", &T::sbtPrintClick)
    .Method("depDtPedIniExit", &T::depDtPedIniExit)
    .Method("depDtPedFinExit", &T::depDtPedFinExit)
    .Method("medCdFilialExit", &T::medCdFilialExit)
    .Method("rbtListaClienteClick", &T::rbtListaClienteClick)
    .Method("rpddPadraoBeforeGetQueryParams", &T::rpddPadraoBeforeGetQueryParams)
    .Method("FormActivate", &T::FormActivate)
    .Method("FormClose", &T::FormClose)
    .Method("qryClienteNRINSJURCLIEGetText", &T::qryClienteNRINSJURCLIEGetText)
    .Method("sbtReportEditClick", &T::sbtReportEditClick)
    .Method("FormCreate", &T::FormCreate)
    .Method("ListaCliente", &T::ListaCliente)
    .Method("SetListaCliente", &T::SetListaCliente);
END_CLASS
