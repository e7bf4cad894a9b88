#include "Qrdesign.h"

#include "ClassBuilder.h"
#include "Connections.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "ReportFiles.h"
#include "ReportRunner_p.h"
#include "ReportWriters.h"

namespace {

TWidgetBackend& backend()
{
    if (!Application)
        throw EInvalidOperation("Reports need the application object");
    return Application->Backend();
}

TReportViewer& viewer()
{
    TReportViewer* v = backend().ReportViewer();
    if (!v)
        throw EInvalidOperation("The backend in use shows no reports");
    return *v;
}

} // namespace

TReportDesignerDialog::TReportDesignerDialog(TComponent* owner)
    : TComponent(owner), TConnectionReferences(static_cast<TComponent&>(*this))
{
}

TReportDesignerDialog::~TReportDesignerDialog() = default;

void TReportDesignerDialog::SetSaveDialog(TSaveDialog* d) { ReferTo(saveDialog_, d); }

void TReportDesignerDialog::Notification(TComponent* component, bool removing)
{
    if (!removing)
        return;
    ForgetConnection(component);
    Forget(saveDialog_, component);
}

std::unique_ptr<TReportJob> TReportDesignerDialog::Start(const AnsiString& definitionPath)
{
    TReportDefinition definition = LoadReportDefinition(definitionPath);
    TReportConnections connections{ADOConnection(), DataBase(), Transaction()};
    std::unique_ptr<TIBTransaction> readOnly;
    if (DataBase() && !(Transaction() && Transaction()->ReadOnly())) {
        readOnly = std::make_unique<TIBTransaction>(nullptr);
        readOnly->Params()->Lines = {"read", "read_committed", "rec_version", "nowait"};
        readOnly->SetDefaultDatabase(DataBase());
        connections.Transaction = readOnly.get();
    }
    std::unique_ptr<TReportRun> run = TReportRun::Start(std::move(definition), connections, std::move(readOnly),
                                                        BeforeGetQueryParams);
    if (!run)
        Abort();
    return run;
}

TReportDocument TReportDesignerDialog::Run(const AnsiString& definitionPath)
{
    std::unique_ptr<TReportJob> job = Start(definitionPath);
    job->RunToEnd();
    return static_cast<TReportRun&>(*job).TakeDocument();
}

void TReportDesignerDialog::Preview(const AnsiString& definitionPath)
{
    std::unique_ptr<TReportJob> job = Start(definitionPath);
    if (!viewer().PreviewReport(*job))
        Abort();
}

void TReportDesignerDialog::Print(const AnsiString& definitionPath)
{
    std::unique_ptr<TReportJob> job = Start(definitionPath);
    viewer().PrintReport(*job);
}

TSaveDialog* TReportDesignerDialog::saveDialogInUse()
{
    if (saveDialog_)
        return saveDialog_;
    if (!ownSaveDialog_)
        ownSaveDialog_ = new TSaveDialog(this);
    return ownSaveDialog_;
}

AnsiString TReportDesignerDialog::SaveAs(const AnsiString& definitionPath)
{
    std::unique_ptr<TReportJob> job = Start(definitionPath);
    if (!viewer().RunReport(*job))
        Abort();
    const TReportDocument& document = job->Document();
    TSaveDialog* dialog = saveDialogInUse();
    if (dialog->Filter.empty())
        dialog->Filter = "PDF (*.pdf)|*.pdf|CSV (*.csv)|*.csv|HTML (*.html)|*.html|XLSX (*.xlsx)|*.xlsx";
    if (dialog->DefaultExt.empty())
        dialog->DefaultExt = "pdf";
    if (dialog->Title.empty())
        dialog->Title = "Salvar relat\xF3rio como";
    if (dialog->FileName.empty())
        dialog->FileName = document.ReportCode + "." + dialog->DefaultExt;
    if (!dialog->Execute())
        return {};
    const std::string path = ReportSaveName(dialog->FileName, dialog->DefaultExt);
    SaveReport(document, path, viewer().SaveProgress(path));
    viewer().ReportSaved(document, path);
    return path;
}

bool TReportDesignerDialog::Edit(const AnsiString& definitionPath)
{
    const AnsiString text = ReadReportFile(definitionPath);
    std::optional<TReportDocument> preview;
    try {
        std::unique_ptr<TReportJob> job = Start(definitionPath);
        if (viewer().RunReport(*job))
            preview = static_cast<TReportRun&>(*job).TakeDocument();
    } catch (const EAbort&) {
        // cancelled by BeforeGetQueryParams: edit without a preview
    } catch (const Exception& e) {
        backend().ShowMessage(TMessageKind::Warning, e.Message());
    }
    TReportEditRequest request;
    const auto heading = ReadReportHeading(text);
    request.Title = "Editar relat\xF3rio - " + (heading ? heading->Title : definitionPath);
    request.DefinitionText = text;
    request.Preview = preview ? &*preview : nullptr;
    if (!viewer().EditReport(request) || request.DefinitionText == text)
        return false;
    WriteReportFile(definitionPath, request.DefinitionText);
    return true;
}

std::string ReportSaveName(const std::string& name, const AnsiString& chosenType)
{
    const size_t slash = name.find_last_of('/');
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1) &&
        IsReportFormat(name.substr(dot + 1)))
        return name;
    return name + "." + chosenType;
}

BEGIN_CLASS(TReportDesignerDialog)
    .Reference("ADOConnection", &TConnectionReferences::SetADOConnection)
    .Reference("DataBase", &TConnectionReferences::SetDataBase)
    .Reference("Transaction", &TConnectionReferences::SetTransaction)
    .Reference("SaveDialog", &TReportDesignerDialog::SetSaveDialog)
    .Event("BeforeGetQueryParams", &TReportDesignerDialog::BeforeGetQueryParams);
END_CLASS

BEGIN_CLASS(TNetConnection);
END_CLASS
