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

bool hasExtension(const AnsiString& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.rfind('.');
    return dot != AnsiString::npos && (slash == AnsiString::npos || dot > slash + 1);
}

} // namespace

TReportDesignerDialog::TReportDesignerDialog(TComponent* owner) : TComponent(owner) {}

TReportDesignerDialog::~TReportDesignerDialog() = default;

void TReportDesignerDialog::SetADOConnection(TADOConnection* c)
{
    ReferTo(adoConnection_, c);
}

void TReportDesignerDialog::SetDataBase(TIBDatabase* d)
{
    ReferTo(dataBase_, d);
}

void TReportDesignerDialog::SetTransaction(TIBTransaction* t)
{
    ReferTo(transaction_, t);
}

void TReportDesignerDialog::SetSaveDialog(TSaveDialog* d)
{
    ReferTo(saveDialog_, d);
}

void TReportDesignerDialog::Notification(TComponent* component, bool removing)
{
    if (!removing)
        return;
    Forget(adoConnection_, component);
    Forget(dataBase_, component);
    Forget(transaction_, component);
    Forget(saveDialog_, component);
}

TReportDocument TReportDesignerDialog::Run(const AnsiString& definitionPath)
{
    const TReportDefinition definition = LoadReportDefinition(definitionPath);
    TReportConnections connections{adoConnection_, dataBase_, transaction_};
    std::unique_ptr<TIBTransaction> readOnly;
    if (dataBase_ && !(transaction_ && transaction_->ReadOnly())) {
        readOnly = std::make_unique<TIBTransaction>(nullptr);
        readOnly->Params()->Lines = {"read", "read_committed", "rec_version", "nowait"};
        readOnly->SetDefaultDatabase(dataBase_);
        connections.Transaction = readOnly.get();
    }
    std::optional<TReportDocument> document = RunReportDefinition(definition, connections, BeforeGetQueryParams);
    if (!document)
        Abort();
    return std::move(*document);
}

void TReportDesignerDialog::Preview(const AnsiString& definitionPath)
{
    const TReportDocument document = Run(definitionPath);
    backend().PreviewReport(document);
}

void TReportDesignerDialog::Print(const AnsiString& definitionPath)
{
    const TReportDocument document = Run(definitionPath);
    backend().PrintReport(document);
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
    const TReportDocument document = Run(definitionPath);
    TSaveDialog* dialog = saveDialogInUse();
    if (dialog->Filter.empty())
        dialog->Filter = "PDF (*.pdf)|*.pdf|CSV (*.csv)|*.csv|HTML (*.html)|*.html";
    if (dialog->DefaultExt.empty())
        dialog->DefaultExt = "pdf";
    if (dialog->Title.empty())
        dialog->Title = "Salvar relat\xF3rio como";
    if (dialog->FileName.empty())
        dialog->FileName = document.ReportCode + "." + dialog->DefaultExt;
    if (!dialog->Execute())
        return {};
    AnsiString path = dialog->FileName;
    if (!hasExtension(path))
        path += "." + dialog->DefaultExt;
    SaveReport(document, path);
    backend().ReportSaved(document, path);
    return path;
}

bool TReportDesignerDialog::Edit(const AnsiString& definitionPath)
{
    const AnsiString text = ReadReportFile(definitionPath);
    std::optional<TReportDocument> preview;
    try {
        preview = Run(definitionPath);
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
    if (!backend().EditReport(request) || request.DefinitionText == text)
        return false;
    WriteReportFile(definitionPath, request.DefinitionText);
    return true;
}

BEGIN_CLASS(TReportDesignerDialog)
    .Reference("ADOConnection", &TReportDesignerDialog::SetADOConnection)
    .Reference("DataBase", &TReportDesignerDialog::SetDataBase)
    .Reference("Transaction", &TReportDesignerDialog::SetTransaction)
    .Reference("SaveDialog", &TReportDesignerDialog::SetSaveDialog)
    .Event("BeforeGetQueryParams", &TReportDesignerDialog::BeforeGetQueryParams)
END_CLASS

BEGIN_CLASS(TNetConnection)
END_CLASS
