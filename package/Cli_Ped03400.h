/*
 * Declares the dialog's form class and the exported entry points that open it. Its controls,
 * datasets and handlers are public because they are registered by name in the class table, while
 * the checks they share stay private. The picked client list is the one input kept in a member of
 * its own; branch and dates are read from their controls whenever needed.
 */
#pragma once
// The parameter dialog of report Ped03400: orders partially fulfilled.
#include "Adoibquery.h"
#include "Btnpesquisa.h"
#include "DB.h"
#include "Dadosgerrel.h"
#include "Dateeditplus.h"
#include "ExtCtrls.h"
#include "Package.h"
#include "StdCtrls.h"

// The report actions come from TfrmDadosGerRel; this class adds the inputs, and its click handlers
// check them before calling the inherited ones.
class TfrmRelPedParcAtend : public TfrmDadosGerRel {
    DECLARE_CLASS(TfrmRelPedParcAtend, TfrmDadosGerRel)
public:
    explicit TfrmRelPedParcAtend(TComponent* Owner);

    // These pointers start null and are not assigned by the constructor here, so code must not use
    // them before the form's description has been loaded.
    TPanel* panFilial = nullptr;
    TLabel* lblFilial = nullptr;
    TBtnPesquisa* btnFilial = nullptr;
    TMaskEdit* medCdFilial = nullptr;
    TEdit* edtNmFilial = nullptr;
    TDataSource* dtsFilial = nullptr;
    TGroupBox* grbDataPedido = nullptr;
    TLabel* lblDeVenda = nullptr;
    TLabel* lblAteVenda = nullptr;
    TDateEditPlus* depDtPedIni = nullptr;
    TDateEditPlus* depDtPedFin = nullptr;
    TGroupBox* grbCliente = nullptr;
    TBtnPesquisa* btnCliente = nullptr;
    TRadioButton* rbtTodosCliente = nullptr;
    TRadioButton* rbtListaCliente = nullptr;
    TDataSource* dtsCliente__ = nullptr;
    // Serves both the lookup of a typed code and the branch search, so its rows and parameters
    // reflect whichever ran last.
    TADOIBQuery* qryFilial = nullptr;
    TADOIBQuery* qryCliente = nullptr;
    // The field objects read the current row of their query, so they are meaningful only while it
    // is open on a row.
    TADOIBStringField* qryFilialCDFILIAL = nullptr;
    TADOIBStringField* qryFilialNMFILIAL = nullptr;
    TADOIBStringField* qryClienteCDCLIENTE = nullptr;
    TADOIBStringField* qryClienteNRINSJURCLIE = nullptr;
    TADOIBStringField* qryClienteNMRAZSOCCLIE = nullptr;
    TADOIBStringField* qryClienteIDTPIJURCLIE = nullptr;

    // Handlers the descriptions bind by name.
    void btnFilialAfterPesq(TObject* Sender);
    void btnFilialBeforePesq(TObject* Sender, bool& flag);
    void medCdFilialChange(TObject* Sender);
    void btnClienteClick(TObject* Sender);
    void rbtTodosClienteClick(TObject* Sender);
    void sbtPreviewClick(TObject* Sender);
    void sbtSalvarComoClick(TObject* Sender);
    void sbtPrintClick(TObject* Sender);
    void depDtPedIniExit(TObject* Sender);
    void depDtPedFinExit(TObject* Sender);
    void medCdFilialExit(TObject* Sender);
    void rbtListaClienteClick(TObject* Sender);
    void rpddPadraoBeforeGetQueryParams(TParams* Params, bool& flag);
    void FormActivate(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    // Changes how the number is shown, not the stored value.
    void qryClienteNRINSJURCLIEGetText(TField* Sender, AnsiString& Text, bool DisplayText);
    void sbtReportEditClick(TObject* Sender);
    void FormCreate(TObject* Sender);

    // The picked client list, for the host's state report.
    const AnsiString& ListaCliente() const { return stListaCliente; }
    // The host's remembered choice, given back as the picker would write it.
    void SetListaCliente(const AnsiString& list) { stListaCliente = list; }

private:
    // The checks return nothing: failure is reported by an exception, and mandatory decides
    // whether blank input counts as one.
    void Vd_CdFilial(bool mandatory);
    void Vd_DataIni(bool mandatory);
    void Vd_DataFim(bool mandatory);
    void Vd_Data();
    void Vd_DataCampo(TDateEditPlus* field, const AnsiString& keyEmpty, bool mandatory);
    void RecheckFocusedField();
    void CheckAllInputs();
    void PresetBranch();
    static void RestoreFocus(TWinControl* control);

    // Empty until clients are picked or the host restores a list.
    AnsiString stListaCliente;
};

PACKAGE_EXPORT TfrmRelPedParcAtend* frmRelPedParcAtend;
// True from a successful creation until FormClose; frmRelPedParcAtend should be used only in that
// span.
PACKAGE_EXPORT bool boIdCriado;
PACKAGE_EXPORT void CriaRelPedParcAtend();
// Opens the dialog by calling CriaRelPedParcAtend, so either entry point gives the same result.
PACKAGE_EXPORT void IniProc();
