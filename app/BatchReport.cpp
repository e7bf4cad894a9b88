#include "BatchReport.h"

#include "HeadlessBackend.h"
#include "HostSession.h"
#include "StdCtrls.h"
#include "UserInput.h"

#include <QFileInfo>
#include <ostream>

namespace {

// Messages are collected, not answered: the first one is the run's outcome.
class BatchBackend : public THeadlessBackend {
public:
    std::vector<AnsiString> Shown;
    std::vector<AnsiString> Saved;
    void ShowMessage(TMessageKind, const AnsiString& text) override { Shown.push_back(text); }
    void ReportSaved(const TReportDocument& d, const AnsiString& path) override
    {
        THeadlessBackend::ReportSaved(d, path);
        Saved.push_back(path);
    }
};

struct BatchArguments {
    QString branch, from, to, clients = "all", out;
};

BatchArguments parse(const QStringList& args)
{
    BatchArguments a;
    for (int i = 0; i < args.size(); ++i) {
        const QString& flag = args[i];
        if (i + 1 >= args.size())
            throw EConvertError(Utf8ToAnsi((flag + " needs a value").toStdString()));
        const QString value = args[++i];
        if (flag == "--branch")
            a.branch = value;
        else if (flag == "--from")
            a.from = value;
        else if (flag == "--to")
            a.to = value;
        else if (flag == "--clients")
            a.clients = value;
        else if (flag == "--out")
            a.out = QFileInfo(value).absoluteFilePath();
        else
            throw EConvertError(Utf8ToAnsi(("unknown option " + flag).toStdString()));
    }
    if (a.out.isEmpty())
        throw EConvertError("--out FILE.pdf|.csv|.html|.xlsx is required");
    const QString suffix = QFileInfo(a.out).suffix().toLower();
    if (suffix != "pdf" && suffix != "csv" && suffix != "html" && suffix != "xlsx")
        throw EConvertError("--out must name a .pdf, .csv, .html or .xlsx file");
    return a;
}

template <typename T> T* find(TCustomForm* dialog, const char* name)
{
    auto* c = dynamic_cast<T*>(dialog->FindComponent(name));
    if (!c)
        throw EInvalidOperation(AnsiString("the dialog has no ") + name);
    return c;
}

} // namespace

int RunBatchReport(HostSettings settings, const QStringList& args, std::ostream& out, std::ostream& err)
{
    BatchArguments a;
    try {
        a = parse(args);
    } catch (const Exception& e) {
        err << "pedhost report: " << AnsiToUtf8(e.Message()) << "\n";
        return 2;
    }
    BatchBackend backend;
    HostSession session(settings, backend);
    session.OpenDialog();
    TCustomForm* dialog = session.Dialog();
    if (!dialog) {
        err << "pedhost report: the dialog did not open";
        for (const AnsiString& m : backend.Shown)
            err << ": " << AnsiToUtf8(m);
        err << "\n";
        return 1;
    }
    auto* branch = find<TCustomEdit>(dialog, "medCdFilial");
    if (!a.branch.isEmpty() && branch->CanFocus()) {
        User::Clear(branch);
        User::Type(branch, Utf8ToAnsi(a.branch.toStdString()));
    }
    User::Type(find<TCustomEdit>(dialog, "depDtPedIni"), Utf8ToAnsi(a.from.toStdString()));
    User::Type(find<TCustomEdit>(dialog, "depDtPedFin"), Utf8ToAnsi(a.to.toStdString()));
    if (a.clients.compare("all", Qt::CaseInsensitive) == 0) {
        User::Click(find<TRadioButton>(dialog, "rbtTodosCliente"));
    } else {
        std::vector<AnsiString> codes;
        for (const QString& code : a.clients.split(',', Qt::SkipEmptyParts))
            codes.push_back(Utf8ToAnsi(code.trimmed().toStdString()));
        User::Click(find<TRadioButton>(dialog, "rbtListaCliente"));
        backend.Queue(TAnswer::MakePick(codes));
        User::Click(find<TControl>(dialog, "btnCliente"));
    }
    backend.Queue(TAnswer::MakeSave(a.out.toStdString()));
    if (backend.Shown.empty())
        User::Click(find<TControl>(dialog, "sbtSalvarComo"));
    if (!backend.Shown.empty()) {
        err << AnsiToUtf8(backend.Shown.front()) << "\n";
        return 1;
    }
    if (backend.Saved.empty()) {
        err << "pedhost report: no report was written\n";
        return 1;
    }
    out << backend.Saved.back() << "\n";
    return 0;
}
