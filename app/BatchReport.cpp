/*
 * Produces one report by driving the real dialog with nobody present. The arguments are parsed and
 * checked, a session opens on a headless backend, the fields are typed and clicked, and what the
 * backend collected decides the exit status. Answers to the client picker and to the save dialog
 * are queued before the click that asks for them. On success the output stream gets one line, the
 * saved path or the print job.
 */
#include "BatchReport.h"

#include "BatchPrint.h"
#include "CommandLine.h"
#include "DB.h"
#include "HeadlessBackend.h"
#include "HostSession.h"
#include "ListDialogs.h"
#include "StdCtrls.h"
#include "UserInput.h"

#include <QFileInfo>
#include <ostream>
#include <set>

namespace {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// Messages are collected, not answered: the first check message or failure is the run's outcome.
class BatchPrompts : public THeadlessPrompts {
public:
    using THeadlessPrompts::THeadlessPrompts;
    std::vector<AnsiString> Shown;
    std::vector<Failure> Failures;
    // The kind is dropped: whatever its kind, a message shown counts as a check that refused the
    // input.
    void ShowMessage(TMessageKind, const AnsiString& text) override { Shown.push_back(text); }
    void ShowFailure(const AnsiString& text, const AnsiString& detail) override
    {
        Failures.push_back({QString::fromStdString(AnsiToUtf8(text)), QString::fromStdString(AnsiToUtf8(detail))});
    }
};

class BatchBackend : public THeadlessBackend {
public:
    // The base class is built before its derived members, so Recorder() can already be called
    // here.
    BatchPrompts Collected{Recorder()};
    TReportViewer* Printer = nullptr; // --print: the viewer whose print goes to the queue
    // Takes the base's services and swaps in the collecting prompts and, when printing, the queue
    // viewer. Both are plain pointers, so their objects must outlive the session that uses them.
    TUserServices Services() override
    {
        TUserServices services = THeadlessBackend::Services();
        services.Prompts = &Collected;
        if (Printer)
            services.ReportViewer = Printer;
        return services;
    }
    // The files the reports were saved to, in order.
    std::vector<std::string> Saved() const
    {
        std::vector<std::string> paths;
        for (const TInteraction& i : Interactions())
            if (i.Kind == "report" && i.Action == "save")
                paths.push_back(i.Path);
        return paths;
    }
};

// A missing component and one of another type both throw, so callers use the result without a null
// test.
template <typename T> T* find(TCustomForm* dialog, const char* name)
{
    auto* c = dynamic_cast<T*>(dialog->FindComponent(name));
    if (!c)
        throw EInvalidOperation(AnsiString("the dialog has no ") + name);
    return c;
}

// The codes of --clients that the client list, as the picker read it, lacks.
QString unknownClients(TCustomForm* dialog, const std::vector<AnsiString>& codes)
{
    TField* code = find<TField>(dialog, "qryClienteCDCLIENTE");
    // Known as the picker knows them: as written, or as digits without their zeros.
    std::set<AnsiString> known;
    std::set<std::string> knownNumbers;
    // Reads the whole list and leaves its cursor past the last row. If the dataset is not open,
    // both sets stay empty and each code asked for is reported as unknown.
    if (TDataSet* rows = code->DataSet(); rows && rows->Active())
        for (rows->First(); !rows->Eof(); rows->Next()) {
            known.insert(code->AsString());
            knownNumbers.insert(NumericKey(code->AsString()));
        }
    QStringList missing;
    // A code with no numeric key must match exactly as written. With one, the number is enough: 7
    // is accepted when the list holds 0007.
    for (const AnsiString& c : codes)
        if (const std::string number = NumericKey(c);
            !known.count(c) && (number.empty() || !knownNumbers.count(number)))
            missing << QString::fromStdString(AnsiToUtf8(c));
    return missing.join(", ");
}

void printFailure(std::ostream& err, const Failure& f)
{
    err << "pedhost report: " << f.Text.toStdString() << "\n";
    if (!f.Detail.isEmpty())
        err << "Detalhes: " << f.Detail.toStdString() << "\n";
}

} // namespace

BatchArguments ParseBatchArguments(const QStringList& args)
{
    BatchArguments a;
    for (int i = 0; i < args.size(); ++i) {
        const QString& flag = args[i];
        if (!flag.startsWith("--"))
            throw EUsageError(Utf8ToAnsi(
                (u("argumento inesperado '") + ShownValue(flag) + u("'. Veja pedhost report --help.")).toStdString()));
        // Each option takes a value, so a flag in last place fails here before its name is looked
        // at. The value is consumed with its flag, even when it begins with dashes itself.
        if (i + 1 >= args.size())
            throw EUsageError(
                Utf8ToAnsi((u("a opção ") + ShownValue(flag) + u(" precisa de um valor. Veja pedhost report --help."))
                               .toStdString()));
        const QString value = args[++i];
        if (flag == "--from")
            a.from = CommandLineDate(flag, value);
        else if (flag == "--to")
            a.to = CommandLineDate(flag, value);
        else if (flag == "--clients")
            a.clients = value;
        else if (flag == "--out")
            a.out = QFileInfo(value).absoluteFilePath();
        else if (flag == "--print")
            a.print = value;
        else
            throw EUsageError(Utf8ToAnsi(
                (u("opção desconhecida ") + ShownValue(flag) + u(". Veja pedhost report --help.")).toStdString()));
    }
    // Equal emptiness means that neither or both were given, and exactly one is required. A
    // missing --from or --to is not refused here: it reaches the dialog as empty text.
    if (a.out.isEmpty() == a.print.isEmpty())
        throw EUsageError(Utf8ToAnsi(
            u(a.out.isEmpty() ? "falta --out ARQUIVO (.pdf, .csv, .html ou .xlsx) ou --print FILA (a impressora)."
                              : "use --out ARQUIVO ou --print FILA, não os dois.")
                .toStdString()));
    if (a.out.isEmpty())
        return a;
    // A name that is only an extension (".csv") has no name before it, as one without it has no extension.
    const QFileInfo out(a.out);
    // Lowered for the comparison only: Pedidos.PDF is accepted and keeps its spelling in a.out.
    const QString suffix = out.suffix().toLower();
    if (out.completeBaseName().isEmpty() ||
        (suffix != "pdf" && suffix != "csv" && suffix != "html" && suffix != "xlsx"))
        throw EUsageError(Utf8ToAnsi((u("--out ") + ShownValue(a.out) +
                                      u(": o arquivo deve ter um nome terminado em .pdf, .csv, .html ou .xlsx."))
                                         .toStdString()));
    return a;
}

int RunBatchReport(const HostSettings& settings, const BatchArguments& a, std::ostream& out, std::ostream& err)
{
    BatchBackend backend;
    // What the picker's handler logs while --clients is picked waits for the outcome: a refused
    // code is told below in the batch's own words.
    bool picking = false;
    std::vector<Failure> pickLog;
    std::unique_ptr<TBatchPrintViewer> printer;
    if (!a.print.isEmpty()) {
        // Asked before the session opens, so a mistyped queue name ends the run without touching
        // the database.
        if (!PrintQueueExists(a.print.toStdString())) {
            err << "pedhost report: "
                << (u("a fila de impressão '") + ShownValue(a.print) + u("' não existe. Veja lpstat -p.")).toStdString()
                << "\n";
            return ExitUnusable;
        }
        printer = std::make_unique<TBatchPrintViewer>(backend, a.print.toStdString());
        backend.Printer = printer.get();
    }
    // Declared after the backend, the printer and the pick log, so it is destroyed before them:
    // the session works through the first two and its log callback holds references to the last.
    std::unique_ptr<HostSession> opened;
    try {
        opened = std::make_unique<HostSession>(settings, backend, [&](const QString& text, const QString& detail) {
            if (picking)
                pickLog.push_back({text, detail});
            else
                LogToStandardError(text, detail);
        });
    } catch (const std::exception& e) {
        printFailure(err, DescribeFailure(e, u("O banco de dados ou a instalação não pôde ser usado: veja o detalhe "
                                               "abaixo, corrija e tente de novo.")));
        return ExitUnusable;
    }
    HostSession& session = *opened;
    session.OpenDialog();
    TCustomForm* dialog = session.Dialog();
    // A failure the dispatch reported is on standard error already, through the session's log.
    if (!dialog) {
        if (backend.Collected.Failures.empty())
            printFailure(err, {u("O diálogo Pedido Parcialmente Atendido não abriu."), QString()});
        return ExitUnusable;
    }
    User::Type(find<TCustomEdit>(dialog, "depDtPedIni"), Utf8ToAnsi(a.from.toStdString()));
    User::Type(find<TCustomEdit>(dialog, "depDtPedFin"), Utf8ToAnsi(a.to.toStdString()));
    // ALL and All work too. Anything else is a list of codes: "12, 7," gives 12 and 7, as blanks
    // are trimmed and the empty last part is skipped.
    if (a.clients.compare("all", Qt::CaseInsensitive) == 0) {
        User::Click(find<TRadioButton>(dialog, "rbtTodosCliente"));
    } else {
        std::vector<AnsiString> codes;
        for (const QString& code : a.clients.split(',', Qt::SkipEmptyParts))
            codes.push_back(Utf8ToAnsi(code.trimmed().toStdString()));
        User::Click(find<TRadioButton>(dialog, "rbtListaCliente"));
        // Queued before the button is clicked, because the picker asks for its answer during that
        // click.
        backend.Queue(TAnswer::MakePick(codes));
        picking = true;
        try {
            User::Click(find<TControl>(dialog, "btnCliente"));
            picking = false;
        } catch (const EBackendFailure& e) {
            // Lowered on this path as well, so that later messages go straight to the log.
            picking = false;
            // The picker offers only the clients it lists: a code it lacks is refused as a check is.
            const QString missing = unknownClients(dialog, codes);
            // With no unknown code, the pick failed for another reason: the held messages are
            // released and the status is 3. With one, they are dropped and the status is 1, as for
            // a refused check.
            if (missing.isEmpty()) {
                for (const Failure& f : pickLog)
                    LogToStandardError(f.Text, f.Detail);
                printFailure(err, {u("A seleção de clientes falhou."), QString::fromStdString(e.what())});
                return ExitUnusable;
            }
            err << (u("Cliente não cadastrado: ") + ShownValue(missing) + u(". Confira os códigos de --clients."))
                       .toStdString()
                << "\n";
            return ExitCheckFailed;
        }
        // The pick succeeded, but what was logged during it is still passed on, in its order.
        for (const Failure& f : pickLog)
            LogToStandardError(f.Text, f.Detail);
    }
    if (!printer)
        backend.Queue(TAnswer::MakeSave(a.out.toStdString()));
    // A message or failure raised while the fields were being filled is already the outcome, so
    // the report is not started. Otherwise the same dialog ends in its print or its save-as
    // button.
    if (backend.Collected.Shown.empty() && backend.Collected.Failures.empty())
        User::Click(find<TControl>(dialog, printer ? "sbtPrint" : "sbtSalvarComo"));
    // Failures are tested before check messages: a run with both ends with 3, not 1. Nothing is
    // printed here because the session's log has told of them.
    if (!backend.Collected.Failures.empty())
        return ExitUnusable;
    if (!backend.Collected.Shown.empty()) {
        err << AnsiToUtf8(backend.Collected.Shown.front()) << "\n";
        return ExitCheckFailed;
    }
    if (printer) {
        // The id stays 0 until the queue accepts a job, so this catches a click that ended without
        // a message and without printing.
        if (!printer->JobId()) {
            err << "pedhost report: " << u("nenhum trabalho foi aceito pela fila de impressão.").toStdString() << "\n";
            return ExitUnusable;
        }
        out << printer->Queue() << "-" << printer->JobId() << "\n";
        return ExitDone;
    }
    if (backend.Saved().empty()) {
        err << "pedhost report: " << u("nenhum relatório foi gravado.").toStdString() << "\n";
        return ExitUnusable;
    }
    out << backend.Saved().back() << "\n";
    return ExitDone;
}
