/*
 * Carries out the db init command: the arguments are checked in full before the database is
 * touched, then InitializeDatabase does the work and its result is put into words. Results go to
 * out; questions, refusals and failures go to err. A replacement is confirmed through a callback
 * that asks on the console, which the caller supplies, so the same code runs with a terminal or
 * with another stream.
 */
#include "DbCommand.h"

#include <QFileInfo>

#include <iostream>
#include <string>
#include <unistd.h>

namespace {

const char kUsage[] = "uso: pedhost db init [--sample] [--force [--yes]] [--db CAMINHO]\n"
                      "  Cria as tabelas e as rotinas do módulo de pedidos no banco de dados das\n"
                      "  configurações (Database/Path, Database/Host, Database/Port) ou de --db.\n"
                      "  --sample  grava também os dados de exemplo (filiais, clientes e pedidos)\n"
                      "  --force   recria um banco de dados que já tem as tabelas: pergunta antes e\n"
                      "            guarda uma cópia dele ao lado (CAMINHO.bak-AAAAMMDD-HHMMSS)\n"
                      "  --yes     confirma a substituição sem perguntar (necessário sem terminal)\n"
                      "  Um banco em uso por outro programa nunca é substituído.\n"
                      "  A senha vem de Database/Password em pedhost.ini ou da variável PED_DB_PASSWORD.\n";

std::string utf8(const AnsiString& text) { return AnsiToUtf8(text); }

// Asks on the terminal; only "s" or "sim" replaces.
bool askToReplace(const DbConsole& console, std::ostream& err, const QString& target, int orders)
{
    // A negative number means that the orders could not be counted; 0 is a real count and is shown
    // as such.
    const QString count = orders >= 0 ? QString::fromUtf8(" com %1 pedidos").arg(orders)
                                      : QString::fromUtf8(" (os pedidos não puderam ser contados)");
    // The question ends without a newline, so it is flushed to appear before the read waits.
    err << QString::fromUtf8("Substituir o banco %1%2? [s/N] ").arg(target, count).toStdString() << std::flush;
    std::string answer;
    // No input stream, or input that ends before a line, counts as a no.
    if (!console.In || !std::getline(*console.In, answer))
        return false;
    // " SIM " is accepted; an empty line, or "yes", declines.
    const QString reply = QString::fromStdString(answer).trimmed().toLower();
    return reply == "s" || reply == "sim";
}

} // namespace

const char* DbCommandUsage() { return kUsage; }

void PrintDatabaseFailure(const EDatabaseError& error, std::ostream& err)
{
    err << utf8(error.Message()) << "\n";
    if (!error.Detail().empty())
        err << "Detalhes: " << utf8(error.Detail()) << "\n";
}

int RunDbCommand(const HostSettings& settings, const QStringList& args, std::ostream& out, std::ostream& err)
{
    // The question is written to standard error and answered on standard input, so both must be
    // terminals for someone to see it and reply.
    return RunDbCommand(settings, args, out, err, {&std::cin, ::isatty(STDIN_FILENO) && ::isatty(STDERR_FILENO)});
}

int RunDbCommand(const HostSettings& settings, const QStringList& args, std::ostream& out, std::ostream& err,
                 const DbConsole& console)
{
    // Looked for before init is required, so "db --help" and "db init --help" both print the usage
    // and return 0.
    if (args.contains("--help") || args.contains("-h")) {
        out << kUsage;
        return 0;
    }
    if (args.isEmpty() || args.first() != "init") {
        err << kUsage;
        return 2;
    }
    InitOptions options;
    bool yes = false;
    for (const QString& a : args.mid(1)) {
        if (a == "--sample") {
            options.Sample = true;
        } else if (a == "--force") {
            options.Force = true;
        } else if (a == "--yes") {
            yes = true;
        } else {
            err << "pedhost db init: opção desconhecida " << a.toStdString() << "\n" << kUsage;
            return 2;
        }
    }
    if (yes && !options.Force) {
        err << "pedhost db init: --yes só vale junto com --force.\n" << kUsage;
        return 2;
    }
    // Refused before any work starts, as there would be nobody to answer the question.
    if (options.Force && !yes && !console.Terminal) {
        err << "pedhost db init: sem um terminal para confirmar, --force não substitui nada; use --force --yes "
               "para substituir o banco de dados sem perguntar.\n";
        return 2;
    }
    // The callback holds console and err by reference, which is enough because options does not
    // outlive this call. With --yes it is left unset.
    if (options.Force && !yes)
        options.ConfirmReplace = [&](const QString& target, int orders) {
            return askToReplace(console, err, target, orders);
        };
    InitResult result;
    try {
        // The default database's folder is ours to make, as on the window's first start; a folder the user
        // named must exist.
        const bool local = settings.Database.Kind == DatabaseKind::SQLite || settings.Database.Host.isEmpty();
        // SQLite counts as local whatever Host says. With a Firebird host the path belongs to the
        // server, so no folder is made here for it.
        if (local && settings.Database.Path == HostSettings::DefaultDatabasePath())
            MakePrivateFolder(QFileInfo(settings.Database.Path).path());
        result = InitializeDatabase(settings.Database, options);
    } catch (const EDatabaseError& e) {
        // Only database errors become status 3 here; other exceptions pass on to the caller.
        PrintDatabaseFailure(e, err);
        return 3;
    }
    if (result.Declined) {
        err << "Nada foi alterado.\n";
        return 1;
    }
    const bool firebird = settings.Database.Kind == DatabaseKind::Firebird;
    // Replaced is tested first, so a replacement is called that even if CreatedFile is set as
    // well.
    out << "Banco de dados " << DatabaseTarget(settings.Database).toStdString() << ": "
        << (result.Replaced      ? "substituído por um novo"
            : result.CreatedFile ? "criado"
                                 : "preenchido (já existia, vazio)")
        << ".\n";
    if (!result.Backup.isEmpty())
        out << "Cópia do banco anterior: " << result.Backup.toStdString() << "\n";
    out << "Tabelas FILIAL, CLIENTE, PEDIDO e ITEMPEDIDO criadas"
        << (firebird ? "; rotinas PARAM, INSTR e LISTA_CLIENTE criadas.\n" : ".\n");
    if (options.Sample)
        out << "Dados de exemplo: " << result.Branches << " filiais, " << result.Clients << " clientes, "
            << result.Orders << " pedidos, " << result.Items << " itens.\n";
    else
        out << "Sem dados de exemplo: as tabelas estão vazias.\n";
    return 0;
}
