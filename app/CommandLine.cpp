/*
 * Splits the command line in two: the mode word and the host's options are taken out into
 * CommandLine, and what remains is handed on in Rest, in its order, for the mode to parse. Values
 * are checked as they are taken, and bad ones throw EUsageError. The usage texts are kept here
 * too, each ending with the shared options and exit statuses. CommandLineDate serves the modes'
 * own parsers, not the split itself.
 */
#include "CommandLine.h"
#include "DbCommand.h"
#include "EditMask.h"
#include "HostSettings.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

const char* const kHostOptions = "Opções de todos os modos:\n"
                                 "  --db ARQUIVO      o banco de dados (.fdb Firebird, .db SQLite)\n"
                                 "  --branch CÓDIGO   a filial atual do programa\n"
                                 "  --bound           o módulo de pedidos fica preso à filial atual\n"
                                 "  --reports PASTA   a pasta das definições de relatório\n"
                                 "  -h, --help        mostra esta ajuda\n";

const char* const kExitStatuses = "Saída: 0 concluído, 1 uma verificação do diálogo recusou os dados, "
                                  "2 argumentos inválidos,\n"
                                  "3 o banco de dados ou um arquivo não pôde ser usado; "
                                  "130/143 encerrado por SIGINT/SIGTERM.\n";

// --branch as the branch code field would take it typed: blanks round it aside, every character
// one the field's mask admits at its place, no more than the field holds; letters come back in
// the case the mask gives them.
QString checkedBranchCode(const QString& value)
{
    const QString code = value.trimmed();
    const TEditMask mask(kBranchCodeMask);
    AnsiString typed = Utf8ToAnsi(code.toStdString());
    bool fits = !code.isEmpty() && typed.size() <= mask.Length();
    // The length was tested first, so i stays within the mask, and the loop stops at the first
    // character refused. The result is built from typed, not from code, since Accepts may change a
    // letter's case in place.
    for (size_t i = 0; fits && i < typed.size(); ++i)
        fits = mask.Accepts(i, typed[i]);
    if (!fits)
        throw EUsageError(Utf8ToAnsi((u("--branch '") + ShownValue(value) +
                                      u("' não é um código de filial: até 4 letras ou dígitos, como 2 ou 0002."))
                                         .toStdString()));
    return QString::fromStdString(AnsiToUtf8(typed));
}

} // namespace

CommandLine ParseCommandLine(QStringList args)
{
    CommandLine c;
    static const std::pair<const char*, HostMode> kModes[] = {
        {"report", HostMode::Report}, {"script", HostMode::Script}, {"db", HostMode::Db}};
    // Only the first argument can name a mode: in "--db x.db report" the mode stays Window and
    // report is left in Rest. The break matters, because after the removal a second word such as
    // script would be first and match in its turn.
    for (const auto& [word, mode] : kModes)
        if (!args.isEmpty() && args.first() == word) {
            c.Mode = mode;
            args.removeFirst();
            break;
        }
    // An empty value is refused like a missing one, so --db "" cannot become a path.
    auto value = [&](int i) {
        if (i + 1 >= args.size() || args[i + 1].isEmpty())
            throw EUsageError(Utf8ToAnsi(
                (u("a opção ") + ShownValue(args[i]) + u(" precisa de um valor. Veja pedhost --help.")).toStdString()));
        return args[i + 1];
    };
    // The index moves only past arguments that are left in place, since a removal brings the next
    // one to i. From "--from D --db x.db --to E" the pair at 2 goes, --to is then at 2, and Rest
    // is "--from D --to E".
    for (int i = 0; i < args.size();) {
        const QString a = args[i];
        if (a == "--help" || a == "-h") {
            c.Help = true;
            args.remove(i);
        } else if (a == "--open" && c.Mode == HostMode::Window) {
            // In the other modes --open is not taken, so it stays in Rest for the mode's own
            // parser to judge.
            c.Open = true;
            args.remove(i);
        } else if (a == "--bound") {
            c.Bound = true;
            args.remove(i);
        } else if (a == "--db" || a == "--branch" || a == "--reports") {
            // Read before the pair is removed, while i + 1 still points at the value. When an
            // option is repeated, the last one wins.
            const QString v = value(i);
            if (a == "--db")
                c.DatabasePath = QFileInfo(v).absoluteFilePath();
            else if (a == "--reports")
                c.ReportDirectory = QFileInfo(v).absoluteFilePath();
            else
                c.BranchCode = checkedBranchCode(v);
            args.remove(i, 2);
        } else {
            ++i;
        }
    }
    c.Rest = args;
    return c;
}

QString UsageText(HostMode mode)
{
    // Window has no return of its own and falls to the general text after the switch, which lists
    // the other modes.
    switch (mode) {
    case HostMode::Report:
        return u("Uso: pedhost report --from DATA --to DATA [--clients all|CÓDIGO,CÓDIGO,...] "
                 "--out ARQUIVO|--print FILA [opções]\n"
                 "Gera o relatório Pedido Parcialmente Atendido sem janela: preenche o diálogo, faz as "
                 "mesmas\nverificações e grava o arquivo (.pdf, .csv, .html ou .xlsx, pela extensão) ou o "
                 "imprime.\n"
                 "  --from, --to DATA  o período dos pedidos, dd/mm/aaaa ou aaaa-mm-dd\n"
                 "  --clients          all (todos, o padrão) ou os códigos dos clientes\n"
                 "  --out ARQUIVO      o arquivo a gravar\n"
                 "  --print FILA       a fila de impressão (lpstat -p); sai com 0 quando ela aceita o trabalho\n") +
               u(kHostOptions) + u(kExitStatuses);
    case HostMode::Script:
        return u("Uso: pedhost script ARQUIVO|- [opções]\n"
                 "Roda uma sessão roteirizada sem janela: um comando por linha (open, type, click, "
                 "answer, state, ...),\num objeto JSON por linha na saída. - lê a entrada padrão.\n") +
               u(kHostOptions) + u(kExitStatuses);
    case HostMode::Db: return u(DbCommandUsage()) + u(kHostOptions) + u(kExitStatuses);
    case HostMode::Window: break;
    }
    return u("Uso: pedhost [--open] [opções]\n"
             "      pedhost report ...   um relatório sem janela (pedhost report --help)\n"
             "      pedhost script ...   uma sessão roteirizada (pedhost script --help)\n"
             "      pedhost db init ...  as tabelas num banco de dados novo (pedhost db --help)\n"
             "Abre a janela principal do módulo de pedidos.\n"
             "  --open            abre o diálogo Pedido Parcialmente Atendido ao iniciar\n") +
           u(kHostOptions) + u(kExitStatuses);
}

QString CommandLineDate(const QString& option, const QString& value)
{
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    // dd/mm/aa as the clerk types it: the date field reads the year as it does when typed.
    static const QRegularExpression brazilian(QStringLiteral("^\\d{2}/\\d{2}/(\\d{2}|\\d{4})$"));
    // Only the shape is tested: 99/99/2024 passes and is returned unchanged.
    if (brazilian.match(value).hasMatch())
        return value;
    const QRegularExpressionMatch m = iso.match(value);
    // The captures are year, month and day, so 2024-03-05 comes back as 05/03/2024.
    if (m.hasMatch())
        return m.captured(3) + '/' + m.captured(2) + '/' + m.captured(1);
    throw EUsageError(Utf8ToAnsi((u("a data '") + ShownValue(value) + u("' de ") + option +
                                  u(" não está na forma dd/mm/aaaa, dd/mm/aa nem aaaa-mm-dd."))
                                     .toStdString()));
}
