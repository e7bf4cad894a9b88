#include "HostSession.h"

#include "DtmDBGeral.h"
#include "Forms.h"
#include "Orvalis.h"
#include "ReportFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {
// The host's current branch name, for the dialog's preset; "" for a code the table lacks.
AnsiString branchName(TdtmDBGeral* module, const AnsiString& code)
{
    TCustomConnection* connection = module->dtbGeral->Connected() ? static_cast<TCustomConnection*>(module->dtbGeral)
                                                                  : module->adcGeral;
    QSqlQuery query(connection->Database());
    query.prepare("SELECT NMFILIAL FROM FILIAL WHERE CDFILIAL = ?");
    query.addBindValue(ToQString(code));
    if (!query.exec())
        throw EDatabaseError("Branch " + code + ": " + FromQString(query.lastError().text()));
    return query.next() ? TrimRight(FromQString(query.value(0).toString())) : AnsiString();
}

// The help pages: beside the program when installed, else the source tree's.
QString helpDirectory()
{
    const QString installed = QCoreApplication::applicationDirPath() + "/../share/ped03400/help";
    if (QFileInfo::exists(installed))
        return QDir::cleanPath(installed);
    return QStringLiteral(PED_DATA_DIR "/help");
}
} // namespace

HostSession::HostSession(const HostSettings& settings, TWidgetBackend& backend)
    : scope_(std::make_unique<TApplicationScope>(backend))
{
    Application->Title = "Pedidos";
    // The classes the data module's description needs come with these.
    for (const char* name : {"_vcl", "_db"})
        hostPackages_.push_back(LoadPackage(name));
    if (settings.Database.Kind == DatabaseKind::Firebird)
        EnsureFirebirdLockFolder();
    // The default place is ours to make; a folder the user named must exist.
    if (settings.Database.Path == HostSettings::DefaultDatabasePath())
        QDir().mkpath(QFileInfo(settings.Database.Path).path());
    if (settings.CreateIfMissing) {
        databaseCreated_ = OpenOrCreateSampleDatabase(settings.Database, "pedhost-setup").Created;
        QSqlDatabase::removeDatabase("pedhost-setup");
    }
    TdtmDBGeral* module = CreateDataModule(settings.Database);
    SetHostBranch(settings.BranchCode, branchName(module, settings.BranchCode), settings.Bound);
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
    package_ = LoadPackage("Pkg_Ped03400");
    iniProc_ = GetPackageRoutine<void()>(package_, "IniProc");
    boIdCriado_ = GetPackageRoutine<bool>(package_, "boIdCriado");
}

void HostSession::OpenDialog()
{
    loadPackage();
    Application->Dispatch([this] { iniProc_(); });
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
