#include "HostSession.h"

#include "Adoibquery.h"

#include "DataFolder.h"
#include "DtmDBGeral.h"
#include "Forms.h"
#include "Orvalis.h"
#include "ReportFiles.h"
#include "StdCtrls.h"
#include "TerminationSignals.h"
#include "UserInput.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QVariant>

#include <cerrno>
#include <cstring>

namespace {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

AnsiString ansi(const QString& text) { return Utf8ToAnsi(text.toStdString()); }

// The host's current branch name, for the dialog's preset; "" for a code the table lacks.
AnsiString branchName(TdtmDBGeral* module, const AnsiString& code)
{
    try {
        return TrimRight(BranchName(code, module->adcGeral, module->dtbGeral, module->ibtGeral));
    } catch (const EDatabaseError& e) {
        // A lost connection or a silent server is told by the connection in its own words.
        if (e.Message().rfind(ansi(u("A conexão")), 0) == 0 || e.Message().rfind(ansi(u("O servidor")), 0) == 0)
            throw;
        throw EDatabaseError(ansi(u("O nome da filial atual (") + ToQString(code) +
                                  u(") não pôde ser lido da tabela FILIAL. Confira se o banco de dados tem as "
                                    "tabelas de data/schema.sql.")),
                             e.Message());
    }
}

QString helpDirectory() { return DataFolder("help"); }
} // namespace

HostSession::HostSession(const HostSettings& settings, TWidgetBackend& backend, HostLog log)
    : scope_(std::make_unique<TApplicationScope>(backend))
{
    Application->Title = "Pedidos";
    Application->SetEnterMovesFocus(settings.EnterMovesFocus);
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
    // Only the window's first start makes the sample, at the default place; every other run finds a
    // database that is there or says how to make one, and creates nothing.
    const bool makeSample = settings.CreateIfMissing && settings.Database.Path == HostSettings::DefaultDatabasePath();
    if (settings.Database.Host.isEmpty() && !makeSample && !QFileInfo::exists(settings.Database.Path))
        throw EDatabaseUnusable(u("O banco de dados ") + settings.Database.Path +
                                    u(" não existe. Crie-o com \"pedhost db init --sample\" (com os dados de exemplo) "
                                      "ou \"pedhost db init\" (tabelas vazias), ou aponte Database/Path em "
                                      "pedhost.ini ou a opção --db para um banco que exista."),
                                QString::fromLocal8Bit(std::strerror(ENOENT)));
    if (settings.Database.Kind == DatabaseKind::Firebird)
        PrepareFirebirdEngine(settings.Database);
    if (makeSample) {
        MakePrivateFolder(QFileInfo(settings.Database.Path).path());
        databaseCreated_ = OpenOrCreateSampleDatabase(settings.Database, "pedhost-setup").Created;
        QSqlDatabase::removeDatabase("pedhost-setup");
    }
    TdtmDBGeral* module = CreateDataModule(settings.Database);
    TerminationSignals::Reclaim(); // the engine took SIGTERM and SIGINT at its first connection
    // A code longer than the field can never be a branch of ours; the dialog would show it cut
    // short, perhaps as another branch, so it starts empty and the check asks for a branch.
    AnsiString branch = settings.BranchCode;
    QString why;
    if (branch.size() > kBranchCodeWidth) {
        why = u("O código de filial '") + ShownValue(ToQString(branch)) +
              u("' tem mais de 4 caracteres e não é de nenhuma filial; informe a filial no diálogo ou corrija "
                "Branch/Code (ou --branch).");
        branch.clear();
    }
    const AnsiString name = branch.empty() ? AnsiString() : branchName(module, branch);
    // Bound to a branch the table lacks, the field is locked on a code no report takes: say so
    // rather than leave the clerk before a locked field.
    if (settings.Bound && (branch.empty() || name.empty()))
        why = (branch.empty() ? why + " "
                              : u("A filial '") + ToQString(branch) + u("' de Branch/Code não está cadastrada. ")) +
              u("O módulo de pedidos está preso a ela (Branch/Bound), então o campo da filial fica bloqueado e os "
                "relatórios não podem ser emitidos: corrija Branch/Code em pedhost.ini (ou --branch) ou peça ao "
                "responsável pelo sistema.");
    if (!why.isEmpty()) {
        branchWarning_ = why.trimmed();
        if (Application->OnLog)
            Application->OnLog(ansi(branchWarning_), "");
    }
    SetHostBranch(branch, name, settings.Bound);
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
        const bool existed = DialogCreated();
        iniProc_();
        if (TCustomForm* dialog = existed || valuesFile_.isEmpty() ? nullptr : Dialog()) {
            keepValuesOnClose(dialog);
            restoreValues(dialog);
        }
    });
}

namespace {

// A date worth keeping: complete and real, as the date field's check takes it.
bool isDate(const QString& text) { return QDate::fromString(text, "dd/MM/yyyy").isValid(); }

void logValuesFailure(const QString& text, const QString& detail)
{
    if (Application->OnLog)
        Application->OnLog(ansi(text), ansi(detail));
}

} // namespace

void HostSession::restoreValues(TCustomForm* dialog)
{
    if (!QFileInfo::exists(valuesFile_))
        return;
    if (!QFileInfo(valuesFile_).isFile())
        return logValuesFailure(u("Os últimos valores do diálogo não foram lidos: ") + valuesFile_ +
                                    u(" não é um arquivo comum. Apague-o."),
                                QString());
    const QSettings kept(valuesFile_, QSettings::IniFormat);
    const QString from = kept.value("Dialog/From").toString(), to = kept.value("Dialog/To").toString();
    const QString clients = kept.value("Dialog/Clients").toString();
    const AnsiString list = ansi(kept.value("Dialog/List").toString());
    TWinControl* initial = dialog->ActiveControl();
    for (const auto& [name, date] : {std::pair{"depDtPedIni", from}, std::pair{"depDtPedFin", to}})
        if (auto* field = dynamic_cast<TCustomEdit*>(dialog->FindComponent(name)); field && isDate(date)) {
            User::Clear(field);
            User::Type(field, ansi(date).c_str());
        }
    if (clients == "Lista" || clients == "Todos")
        if (auto* button = dynamic_cast<TControl*>(
                dialog->FindComponent(clients == "Lista" ? "rbtListaCliente" : "rbtTodosCliente")))
            User::Click(button);
    // The list the picker wrote last time: codes enclosed by ';', nothing else.
    if (const TMethodInfo* set = dialog->ClassType().FindMethod("SetListaCliente");
        set && list.size() > 1 && list.front() == ';' && list.back() == ';' &&
        list.find_first_not_of(";0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ") == AnsiString::npos)
        std::any_cast<std::function<void(const AnsiString&)>>(set->Bind(dialog))(list);
    // The dialog's first field has the focus again, as at any opening.
    if (initial && dialog->ActiveControl() != initial && initial->CanFocus())
        initial->SetFocus();
}

void HostSession::keepValuesOnClose(TCustomForm* dialog)
{
    dialog->OnClose = [this, dialog, base = dialog->OnClose](TObject* sender, TCloseAction& action) {
        auto text = [dialog](const char* name) {
            auto* field = dynamic_cast<TCustomEdit*>(dialog->FindComponent(name));
            return field ? ToQString(field->Text()) : QString();
        };
        auto* lista = dynamic_cast<TRadioButton*>(dialog->FindComponent("rbtListaCliente"));
        try {
            MakePrivateFolder(QFileInfo(valuesFile_).path());
            QSettings kept(valuesFile_, QSettings::IniFormat);
            for (const auto& [key, name] :
                 {std::pair{"Dialog/From", "depDtPedIni"}, std::pair{"Dialog/To", "depDtPedFin"}})
                isDate(text(name)) ? kept.setValue(key, text(name)) : kept.remove(key);
            if (lista)
                kept.setValue("Dialog/Clients", lista->Checked() ? "Lista" : "Todos");
            kept.setValue("Dialog/List", ToQString(ClientList()));
            kept.sync();
            QFile::setPermissions(valuesFile_, QFile::ReadOwner | QFile::WriteOwner);
            if (kept.status() != QSettings::NoError)
                logValuesFailure(u("Os valores do diálogo não puderam ser guardados em ") + valuesFile_ + ".",
                                 "QSettings access error");
        } catch (const std::exception& e) { // closing goes on, whatever the values file does
            logValuesFailure(u("Os valores do diálogo não puderam ser guardados em ") + valuesFile_ + ".", e.what());
        }
        if (base)
            base(sender, action);
    };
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
