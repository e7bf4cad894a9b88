#include "HostSession.h"

#include "DataFolder.h"
#include "DtmDBGeral.h"
#include "Forms.h"
#include "Orvalis.h"
#include "ReportFiles.h"
#include "TerminationSignals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

AnsiString ansi(const QString& text) { return Utf8ToAnsi(text.toStdString()); }

// The host's current branch name, for the dialog's preset; "" for a code the table lacks.
AnsiString branchName(TdtmDBGeral* module, const AnsiString& code)
{
    TCustomConnection* connection = module->dtbGeral->Connected() ? static_cast<TCustomConnection*>(module->dtbGeral)
                                                                  : module->adcGeral;
    QSqlQuery query(connection->Database());
    // A lost connection or a missing table is told by the connection; any other failure here names the lookup.
    if (!query.prepare("SELECT NMFILIAL FROM FILIAL WHERE CDFILIAL = ?"))
        connection->ThrowQueryError(query.lastError(), "Branch " + code);
    query.addBindValue(ToQString(code));
    if (!query.exec())
        throw EDatabaseError(ansi(u("O nome da filial atual (") + ToQString(code) +
                                  u(") não pôde ser lido da tabela FILIAL. Confira se o banco de dados tem as "
                                    "tabelas de data/schema.sql.")),
                             FromQString(query.lastError().text()));
    return query.next() ? TrimRight(FromQString(query.value(0).toString())) : AnsiString();
}

QString helpDirectory() { return DataFolder("help"); }
} // namespace

HostSession::HostSession(const HostSettings& settings, TWidgetBackend& backend, HostLog log)
    : scope_(std::make_unique<TApplicationScope>(backend))
{
    Application->Title = "Pedidos";
    if (log)
        Application->OnLog = [log](const AnsiString& text, const AnsiString& detail) {
            log(QString::fromStdString(AnsiToUtf8(text)), QString::fromStdString(AnsiToUtf8(detail)));
        };
    // The classes the data module's description needs come with these.
    try {
        for (const char* name : {"_vcl", "_db"})
            hostPackages_.push_back(LoadPackage(name));
    } catch (const EPackageError& e) {
        throw EPackageError(ansi(u("As bibliotecas do programa não puderam ser carregadas. Reinstale o programa "
                                   "ou confira PED_PACKAGE_PATH.")),
                            e.Message());
    }
    if (settings.Database.Kind == DatabaseKind::Firebird)
        EnsureFirebirdLockFolder();
    // The default place is ours to make, with the sample on first run; a path the user named must exist.
    const bool atDefault = settings.Database.Path == HostSettings::DefaultDatabasePath();
    if (atDefault)
        MakePrivateFolder(QFileInfo(settings.Database.Path).path());
    if (settings.CreateIfMissing && atDefault) {
        databaseCreated_ = OpenOrCreateSampleDatabase(settings.Database, "pedhost-setup").Created;
        QSqlDatabase::removeDatabase("pedhost-setup");
    }
    TdtmDBGeral* module = CreateDataModule(settings.Database);
    TerminationSignals::Reclaim(); // the engine took SIGTERM and SIGINT at its first connection
    // A code longer than the field can never be a branch of ours; the dialog would show it cut
    // short, perhaps as another branch, so it starts empty and the check asks for a branch.
    AnsiString branch = settings.BranchCode;
    if (branch.size() > kBranchCodeWidth) {
        if (Application->OnLog)
            Application->OnLog(ansi(u("O código de filial '") + ToQString(branch) +
                                    u("' tem mais de 4 caracteres e não é de nenhuma filial; informe a filial "
                                      "no diálogo ou corrija Branch/Code (ou --branch).")),
                               "");
        branch.clear();
    }
    SetHostBranch(branch, branch.empty() ? AnsiString() : branchName(module, branch), settings.Bound);
    SetReportDirectory(Utf8ToAnsi(settings.ReportDirectory.toStdString()));
    Application->HelpDirectory = helpDirectory().toStdString();
}

HostSession::~HostSession()
{
    scope_.reset(); // the forms and the data module go before the packages
    if (package_)
        UnloadPackage(package_);
    for (auto it = hostPackages_.rbegin(); it != hostPackages_.rend(); ++it)
        UnloadPackage(*it);
}

void HostSession::loadPackage()
{
    if (package_)
        return;
    try {
        package_ = LoadPackage("Pkg_Ped03400");
        iniProc_ = GetPackageRoutine<void()>(package_, "IniProc");
        boIdCriado_ = GetPackageRoutine<bool>(package_, "boIdCriado");
    } catch (const EPackageError& e) {
        if (package_)
            UnloadPackage(package_);
        package_ = nullptr;
        throw EPackageError(ansi(u("O módulo de pedidos (Pkg_Ped03400) não pôde ser carregado. Reinstale o "
                                   "programa ou confira PED_PACKAGE_PATH.")),
                            e.Message());
    }
}

void HostSession::OpenDialog()
{
    // Through the dispatch, so a package that cannot be loaded is told as any failure is.
    Application->Dispatch([this] {
        loadPackage();
        iniProc_();
    });
}

TCustomForm* HostSession::Dialog() const
{
    if (!DialogCreated() || !Screen)
        return nullptr;
    for (TCustomForm* f : Screen->Forms())
        if (f->ClassName() == "TfrmRelPedParcAtend")
            return f;
    return nullptr;
}

bool HostSession::DialogCreated() const { return boIdCriado_ && *boIdCriado_; }

AnsiString HostSession::ClientList() const
{
    TCustomForm* dialog = Dialog();
    if (!dialog)
        return {};
    // The dialog publishes its list for the host; reached by name, as the package is not linked.
    const TMethodInfo* m = dialog->ClassType().FindMethod("ListaCliente");
    if (!m)
        return {};
    auto get = std::any_cast<std::function<const AnsiString&()>>(m->Bind(dialog));
    return get();
}

ScriptHost HostSession::ForScripts()
{
    return {[this] { OpenDialog(); }, [this] { return Dialog(); }, [this] { return DialogCreated(); },
            [this] { return ClientList(); }};
}
