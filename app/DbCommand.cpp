#include "DbCommand.h"

#include <ostream>

namespace {

const char kUsage[] = "uso: pedhost db init [--sample] [--force] [--db CAMINHO]\n"
                      "  Cria as tabelas e as rotinas do módulo de pedidos no banco de dados das\n"
                      "  configurações (Database/Path, Database/Host, Database/Port) ou de --db.\n"
                      "  --sample  grava também os dados de exemplo (filiais, clientes e pedidos)\n"
                      "  --force   recria um banco de dados que já tem as tabelas (apaga os dados)\n"
                      "  A senha vem de Database/Password em pedhost.ini ou da variável PED_DB_PASSWORD.\n";

std::string utf8(const AnsiString& text) { return AnsiToUtf8(text); }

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
    if (args.contains("--help") || args.contains("-h")) {
        out << kUsage;
        return 0;
    }
    if (args.isEmpty() || args.first() != "init") {
        err << kUsage;
        return 2;
    }
    InitOptions options;
    for (const QString& a : args.mid(1)) {
        if (a == "--sample") {
            options.Sample = true;
        } else if (a == "--force") {
            options.Force = true;
        } else {
            err << "pedhost db init: opção desconhecida " << a.toStdString() << "\n" << kUsage;
            return 2;
        }
    }
    InitResult result;
    try {
        result = InitializeDatabase(settings.Database, options);
    } catch (const EDatabaseError& e) {
        PrintDatabaseFailure(e, err);
        return 3;
    }
    const bool firebird = settings.Database.Kind == DatabaseKind::Firebird;
    out << "Banco de dados " << DatabaseTarget(settings.Database).toStdString() << ": "
        << (result.Replaced      ? "substituído por um novo"
            : result.CreatedFile ? "criado"
                                 : "preenchido (já existia, vazio)")
        << ".\n"
        << "Tabelas FILIAL, CLIENTE, PEDIDO e ITEMPEDIDO criadas"
        << (firebird ? "; rotinas PARAM, INSTR e LISTA_CLIENTE criadas.\n" : ".\n");
    if (options.Sample)
        out << "Dados de exemplo: " << result.Branches << " filiais, " << result.Clients << " clientes, "
            << result.Orders << " pedidos, " << result.Items << " itens.\n";
    else
        out << "Sem dados de exemplo: as tabelas estão vazias.\n";
    return 0;
}
