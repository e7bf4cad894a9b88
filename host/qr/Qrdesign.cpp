/*
 * Runs report definitions and passes the results to the application's viewer to be previewed,
 * printed, saved or edited. Start is the common entry: it loads the definition, settles the
 * transaction, raises the parameter event and leaves the proposed file name in savedStem_, which
 * therefore has to be read after Start and before the next one. The other actions take the job
 * from Start and differ in who drives it and what becomes of the document. A user's cancel travels
 * as an abort or as an empty result, and write tells the viewer how a save ended.
 */
#include "Qrdesign.h"

#include "ClassBuilder.h"
#include "Connections.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "Prompts.h"
#include "ReportFiles.h"
#include "ReportRunner_p.h"
#include "ReportWriters.h"

#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string_view>

namespace {

TApplication& application()
{
    if (!Application)
        throw EInvalidOperation("Reports need the application object");
    return *Application;
}

TReportViewer& viewer() { return application().ReportViewer(); }

// The type saved last in this session, offered first next time.
AnsiString lastSaveType;

// "Documento PDF (*.pdf)|*.pdf|..." with the pair of that extension moved to the front.
AnsiString filterWithTypeFirst(const AnsiString& filter, const AnsiString& type)
{
    // A filter with n bars gives n + 1 parts: descriptions at even positions, patterns at odd
    // ones.
    std::vector<AnsiString> parts;
    for (size_t start = 0;;) {
        const size_t bar = filter.find('|', start);
        parts.push_back(filter.substr(start, bar == AnsiString::npos ? AnsiString::npos : bar - start));
        if (bar == AnsiString::npos)
            break;
        start = bar + 1;
    }
    // With type "csv", "PDF|*.pdf|CSV|*.csv" becomes "CSV|*.csv|PDF|*.pdf". A pattern of several
    // masks, such as "*.htm;*.html", equals no single type, and without a match the filter comes
    // back unchanged.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (LowerCase(parts[i + 1]) != "*." + LowerCase(type))
            continue;
        AnsiString result = parts[i] + "|" + parts[i + 1];
        for (size_t j = 0; j + 1 < parts.size(); j += 2)
            if (j != i)
                result += "|" + parts[j] + "|" + parts[j + 1];
        return result;
    }
    return filter;
}

std::string extensionOf(const std::string& path)
{
    // A dot before the last slash belongs to a folder: "/a.b/file" has no extension, "/tmp/x.PDF"
    // gives "pdf".
    const size_t slash = path.find_last_of('/'), dot = path.rfind('.');
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? std::string()
                                                                                   : LowerCase(path.substr(dot + 1));
}

AnsiString isoDate(TDateTime d)
{
    int y = 0, m = 0, day = 0;
    DecodeDate(d, y, m, day);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, day);
    return text;
}

// A piece of a file name: no folder separators or characters other systems refuse.
AnsiString namePiece(AnsiString text)
{
    // The cast matters where char is signed: accented Latin-1 letters would be negative there,
    // count as control characters and turn into "-".
    for (char& c : text)
        if (std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos || static_cast<unsigned char>(c) < 32)
            c = '-';
    return Trim(text);
}

bool folderWritable(const AnsiString& file)
{
    // The folder must be writable, and so must the file if it exists; a file that is not there yet
    // is no obstacle. A name without a slash is looked up in the current folder.
    const size_t slash = file.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    return access(folder.c_str(), W_OK) == 0 && (access(file.c_str(), F_OK) != 0 || access(file.c_str(), W_OK) == 0);
}

} // namespace

std::string ReportFileStem(const AnsiString& code, const TParams& params)
{
    std::string stem = code;
    bool afterDate = false;
    for (int i = 0; i < params.Count(); ++i) {
        const TParam& p = *params.Items(i);
        if (p.IsNull())
            continue;
        const bool date = p.DataType() == ftDate || p.DataType() == ftDateTime;
        AnsiString piece;
        if (date) {
            try {
                piece = isoDate(p.AsDateTime());
            } catch (const EConvertError&) {
                continue; // a value that is no date names nothing; the query says what is wrong with it
            }
        } else if (const AnsiString v = namePiece(p.AsString()); !v.empty() && v != "T" && v.size() <= 20)
            piece = v; // a code; lists and all-markers say nothing in a name
        if (piece.empty())
            continue;
        // afterDate changes only when a parameter adds a piece, so a null or a long list between
        // two dates does not part them: 2026-01-01, null, 2026-12-31 still gives "2026-01-01 a
        // 2026-12-31".
        stem += (date && afterDate ? " a " : " ") + piece;
        afterDate = date;
    }
    return stem;
}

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
    // The component going away may be a connection or the save dialog, so both holders are told;
    // otherwise a pointer to a destroyed object could remain.
    ForgetConnection(component);
    Forget(saveDialog_, component);
}

std::unique_ptr<TReportJob> TReportDesignerDialog::Start(const AnsiString& definitionPath)
{
    TReportDefinition definition = LoadReportDefinition(definitionPath);
    TReportConnections connections{ADOConnection(), DataBase(), Transaction()};
    std::unique_ptr<TIBTransaction> readOnly;
    // A transaction that is already read-only is used as given. Otherwise a private one replaces
    // it in connections alone; the component's own Transaction property stays untouched.
    if (DataBase() && !(Transaction() && Transaction()->ReadOnly())) {
        readOnly = std::make_unique<TIBTransaction>(nullptr);
        readOnly->Params()->Lines = {"read", "read_committed", "rec_version", "nowait"};
        readOnly->SetDefaultDatabase(DataBase());
        connections.Transaction = readOnly.get();
    }
    // Copied because definition is moved into the run below, while the event still needs the code.
    const AnsiString code = definition.Code;
    // The stem is built after the handler has run, so it shows the values the handler filled in.
    // The lambda holds code by reference and is valid only while Start is executing.
    auto event = [this, &code](TParams* params, bool& flag) {
        if (BeforeGetQueryParams)
            BeforeGetQueryParams(params, flag);
        savedStem_ = ReportFileStem(code, *params);
    };
    // connections holds a plain pointer to the private transaction. Moving the unique_ptr hands
    // over ownership without changing that address, so the pointer stays good as long as the run
    // keeps the object.
    std::unique_ptr<TReportRun> run = TReportRun::Start(std::move(definition), connections, std::move(readOnly), event,
                                                        FailureWording);
    if (!run)
        Abort();
    return run;
}

TReportDocument TReportDesignerDialog::Run(const AnsiString& definitionPath)
{
    std::unique_ptr<TReportJob> job = Start(definitionPath);
    job->RunToEnd();
    // The cast holds because Start builds its job as a TReportRun; a different job type there
    // would break it here and in Edit.
    return static_cast<TReportRun&>(*job).TakeDocument();
}

void TReportDesignerDialog::Preview(const AnsiString& definitionPath)
{
    std::unique_ptr<TReportJob> job = Start(definitionPath);
    // A copy, because another Start on this component would overwrite savedStem_ while the preview
    // can still call the saver.
    const std::string stem = savedStem_;
    const TReportSaver save = [this, stem](const TReportDocument& document) {
        const std::optional<std::string> path = askSavePath(stem);
        if (!path) {
            viewer().SaveCancelled();
            return false;
        }
        write(document, *path);
        return true;
    };
    if (!viewer().PreviewReport(*job, save))
        Abort();
}

void TReportDesignerDialog::Print(const AnsiString& definitionPath)
{
    std::unique_ptr<TReportJob> job = Start(definitionPath);
    viewer().PrintReport(*job);
}

// A dialog set from outside wins. The component's own one is made on first need, owned by this
// component and reused afterwards.
TSaveDialog* TReportDesignerDialog::saveDialogInUse()
{
    if (saveDialog_)
        return saveDialog_;
    if (!ownSaveDialog_)
        ownSaveDialog_ = new TSaveDialog(this);
    return ownSaveDialog_;
}

std::optional<std::string> TReportDesignerDialog::askSavePath(const std::string& stem)
{
    TSaveDialog* dialog = saveDialogInUse();
    // These defaults fill empty properties and stay on the dialog, unlike the reordered filter and
    // the extension set further down, which are put back.
    if (dialog->Filter.empty())
        dialog->Filter = "PDF (*.pdf)|*.pdf|CSV (*.csv)|*.csv|HTML (*.html)|*.html|XLSX (*.xlsx)|*.xlsx";
    if (dialog->DefaultExt.empty())
        dialog->DefaultExt = "pdf";
    if (dialog->Title.empty())
        dialog->Title = "Salvar relat\xF3rio como";
    // The type saved last comes first, the name proposed with its extension; the dialog's own
    // settings stay as they were for the next time.
    const AnsiString filter = dialog->Filter, defaultExt = dialog->DefaultExt;
    const AnsiString type = lastSaveType.empty() ? defaultExt : lastSaveType;
    dialog->Filter = filterWithTypeFirst(filter, type);
    dialog->DefaultExt = type;
    dialog->FileName = stem + "." + type;
    bool chosen = false;
    try {
        chosen = dialog->Execute();
    } catch (...) {
        dialog->Filter = filter, dialog->DefaultExt = defaultExt;
        throw;
    }
    dialog->Filter = filter, dialog->DefaultExt = defaultExt;
    if (!chosen)
        return std::nullopt;
    // The proposed type is appended only when the typed name lacks a known extension: with "pdf"
    // proposed, "sales" becomes "sales.pdf", while "sales.csv" stays and makes csv the type
    // offered next.
    const std::string path = ReportSaveName(dialog->FileName, type);
    lastSaveType = extensionOf(path);
    return path;
}

void TReportDesignerDialog::write(const TReportDocument& document, const std::string& path)
{
    // A cancel has its own handler so that it is not announced as a failure; both handlers
    // rethrow, so callers still see how it ended. ReportSaved stands outside the try, so an
    // exception from it is not taken for a failed write.
    try {
        SaveReport(document, path, viewer().SaveProgress(path));
    } catch (const EAbort&) {
        viewer().SaveCancelled();
        throw;
    } catch (...) {
        viewer().SaveFailed(path);
        throw;
    }
    viewer().ReportSaved(document, path);
}

// The file first, then the run: the user is not kept waiting for a question, and a name typed
// while the report is laid out cannot land on the progress window.
AnsiString TReportDesignerDialog::SaveAs(const AnsiString& definitionPath)
{
    std::unique_ptr<TReportJob> job = Start(definitionPath);
    // Start has to come first, since it sets savedStem_.
    const std::optional<std::string> path = askSavePath(savedStem_);
    if (!path) {
        viewer().SaveCancelled();
        return {};
    }
    if (!viewer().RunReport(*job))
        Abort();
    write(job->Document(), *path);
    return *path;
}

bool TReportDesignerDialog::Edit(const AnsiString& definitionPath)
{
    // Read outside the try: an exception here ends Edit, while a report that fails to run merely
    // loses its preview.
    const AnsiString text = ReadReportFile(definitionPath);
    std::optional<TReportDocument> preview;
    // EAbort derives from Exception, so its handler has to stand first; otherwise a cancel would
    // show a warning.
    try {
        std::unique_ptr<TReportJob> job = Start(definitionPath);
        if (viewer().RunReport(*job))
            preview = static_cast<TReportRun&>(*job).TakeDocument();
    } catch (const EAbort&) {
        // cancelled by BeforeGetQueryParams: edit without a preview
    } catch (const Exception& e) {
        application().Prompts().ShowMessage(TMessageKind::Warning, e.Message());
    }
    TReportEditRequest request;
    const auto heading = ReadReportHeading(text);
    request.Title = "Editar relat\xF3rio - " + (heading ? heading->Title : definitionPath);
    request.DefinitionText = text;
    // Points into the local preview, which outlives the EditReport call.
    request.Preview = preview ? &*preview : nullptr;
    if (!folderWritable(definitionPath)) {
        request.ReadOnly = true;
        request.ReadOnlyReason =
            "A pasta dos relat\xF3rios n\xE3o permite grava\xE7\xE3o: o relat\xF3rio abre s\xF3 para "
            "leitura.";
    }
    // The editor is called first; its answer counts only when the request was writable and the
    // text differs, so an unchanged definition is not rewritten.
    if (!viewer().EditReport(request) || request.ReadOnly || request.DefinitionText == text)
        return false;
    WriteReportFile(definitionPath, request.DefinitionText);
    return true;
}

std::string ReportSaveName(const std::string& name, const AnsiString& chosenType)
{
    // The extension must follow at least one character after the slash: "/tmp/.pdf" becomes
    // "/tmp/.pdf.pdf". "Sales 1.5" with pdf becomes "Sales 1.5.pdf", as "5" is no format.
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
