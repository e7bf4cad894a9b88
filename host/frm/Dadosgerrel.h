#pragma once
// The report base form: the report chooser, the four report buttons, the report designer and
// runner, and the message tables. Report dialogs derive from it; their descriptions are applied
// on top of TFRMDADOSGERREL and their handlers of the same names take the place of these, calling
// them as inherited::Name(...).
#include "ExtCtrls.h"
#include "Forms.h"
#include "Orv_msg.h"
#include "Qrdesign.h"
#include "StdCtrls.h"

#include <vector>

class TfrmDadosGerRel : public TForm {
    DECLARE_CLASS(TfrmDadosGerRel, TForm)
public:
    explicit TfrmDadosGerRel(TComponent* Owner);

    TLabel* lblCodTela = nullptr; // the screen code, in panMenu: a label of the form itself would lie
                                  // beneath the group box and the panel that fill the client area
    TGroupBox* grbDadosRel = nullptr;
    TBevel* bvlSeparator = nullptr;
    TPanel* panRelat = nullptr;
    TComboBox* cbbReportNames = nullptr;
    TPanel* panMenu = nullptr;
    TLabel* lblCodRel = nullptr; // the report code: the definitions the chooser lists
    TSpeedButton* sbtPreview = nullptr;
    TSpeedButton* sbtPrint = nullptr;
    TSpeedButton* sbtSalvarComo = nullptr;
    TSpeedButton* sbtReportEdit = nullptr;
    TMessages* msgPadrao = nullptr;    // Arq_Rel_Err, NovoCaption, NovoPrompt (a derived table replaces it)
    TMessages* msgMensagens = nullptr; // the base form's own texts
    TReportDesignerDialog* rpddPadrao = nullptr;
    TSaveDialog* svdSaveReport = nullptr;
    TPopupMenu* ppmEditReport = nullptr;
    TMenuItem* mniEditarRelatorio = nullptr;
    TMenuItem* mniNovoRelatorio = nullptr;
    TPopupMenu* ppmSalvarRelatorio = nullptr;
    TMenuItem* mniSalvarComo = nullptr;
    TNetConnection* netQRDesign = nullptr;

    // Fills the chooser with the report code's definitions in ReportDirectory(), the first one
    // chosen; with none, shows Arq_Rel_Err (code, directory) and the form stays usable.
    void FormCreate(TObject* Sender);
    // Keeps the chooser current with the report directory, keeping the choice.
    void FormActivate(TObject* Sender);
    // The form is freed once closed.
    void FormClose(TObject* Sender, TCloseAction& Action);
    // The chosen definition to a preview, the printer, a file.
    void sbtPreviewClick(TObject* Sender);
    void sbtPrintClick(TObject* Sender);
    void sbtSalvarComoClick(TObject* Sender);
    // Edits the chosen definition; with none chosen, asks a new report's title (NovoCaption,
    // NovoPrompt), creates its definition and edits it. The menu items choose explicitly.
    void sbtReportEditClick(TObject* Sender);
    void mniEditarRelatorioClick(TObject* Sender);
    void mniNovoRelatorioClick(TObject* Sender);

    // Esc closes the form as its close box does.
    bool KeyDown(TKey key, TShiftState shift) override;

    AnsiString ReportCode() const { return lblCodRel ? Trim(lblCodRel->Caption()) : AnsiString(); }
    // The chosen definition's file, "" when none is chosen.
    AnsiString ChosenDefinition() const;
    // Lists the definitions again, choosing the one of that file when it is still there.
    void FillReportNames(const AnsiString& choosePath);

private:
    AnsiString requireChosen() const;
    void editDefinition(const AnsiString& path);
    void newReport(bool basedOnChosen);

    std::vector<TReportDefinitionInfo> definitions_;
    bool namesFreshFromCreate_ = false;
};
