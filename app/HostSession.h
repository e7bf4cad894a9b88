#pragma once
// One run of the host: the application objects on a backend, the database and its data module,
// the current branch, the report folder, and the order module's package.
#include "HostFailure.h"
#include "HostSettings.h"
#include "Package.h"
#include "ScriptRunner.h"

#include <memory>
#include <vector>

class TApplicationScope;
class TWidgetBackend;
class TCustomForm;
class TdtmDBGeral;

class HostSession {
public:
    // EDatabaseError, EPackageError and friends name what could not be set up. The log takes what
    // the host and the package report without a message box (the application's OnLog).
    HostSession(const HostSettings& settings, TWidgetBackend& backend, HostLog log = {});
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    bool DatabaseCreated() const { return databaseCreated_; }
    // Why the branch field is locked on a branch the dialog cannot use (bound to a code that is no
    // branch); empty when all is well. Logged at start as well.
    const QString& BranchWarning() const { return branchWarning_; }
    // Interface/RememberValues: each new dialog gets the dates and client choice its last one was
    // closed with, kept in file, as typing and clicking would give them.
    void RememberValuesIn(const QString& file) { valuesFile_ = file; }
    // The menu entry: loads the package on first use and calls its IniProc, through the dispatch.
    void OpenDialog();
    TCustomForm* Dialog() const;
    bool DialogCreated() const;
    AnsiString ClientList() const;
    ScriptHost ForScripts();

private:
    void loadPackage();
    void restoreValues(TCustomForm* dialog);
    void keepValuesOnClose(TCustomForm* dialog);

    std::vector<HMODULE> hostPackages_;
    std::unique_ptr<TApplicationScope> scope_;
    bool databaseCreated_ = false;
    QString branchWarning_;
    QString valuesFile_;
    HMODULE package_ = nullptr;
    void (*iniProc_)() = nullptr;
    bool* boIdCriado_ = nullptr;
};
