#pragma once
// The shared utility library on the headless backend, with the packages _vcl, _db and _orv
// loaded through the package protocol and the host's data module on real database files.
#include "Adoibquery.h"
#include "Btnpesquisa.h"
#include "Database.h"
#include "DtmDBGeral.h"
#include "Forms.h"
#include "HeadlessBackend.h"
#include "Package.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

// Besides recording, keeps what each list showed: its columns, its cells (read as the list
// reads them) and, for the picker, the rows it came with marked.
class TListRecordingBackend : public THeadlessBackend {
public:
    struct List {
        AnsiString Title;
        std::vector<AnsiString> Columns;
        std::vector<std::vector<AnsiString>> Cells;
        std::set<AnsiString> Marked;
    };
    std::vector<List> Lists;

    TUserServices Services() override;

private:
    class Dialogs : public THeadlessListDialogs {
    public:
        Dialogs(TListRecordingBackend& backend) : THeadlessListDialogs(backend.Recorder()), backend_(backend) {}
        std::optional<size_t> ChooseRow(const TSearchRequest& request) override;
        std::optional<std::vector<size_t>> PickRows(const TPickerRequest& request) override;

    private:
        TListRecordingBackend& backend_;
    };
    void keep(const AnsiString& title, TRowSource& rows, std::set<AnsiString> marked = {});
    Dialogs dialogs_{*this};
};

// The form the tests read descriptions into: its handlers do what the dialog's do.
class TTestForm : public TForm {
    DECLARE_CLASS(TTestForm, TForm)
public:
    using TForm::TForm;

    template <typename T> T* Get(const char* name)
    {
        T* c = Cast<T>(FindComponent(name));
        if (!c)
            throw EInvalidOperation(AnsiString("the test form has no ") + T::StaticClass().ClassName() + " " + name);
        return c;
    }

    // The branch search: every branch, with the query closed first.
    void btnFilialBeforePesq(TObject* Sender, bool& flag);
    void btnFilialAfterPesq(TObject* Sender);
    // The registration number laid out by its person type's mask.
    void qryClienteNRINSJURCLIEGetText(TField* Sender, AnsiString& Text, bool DisplayText);

    bool StopSearch = false;               // the before-search handler sets the flag false
    std::vector<AnsiString> AfterPesqRows; // "CDFILIAL NMFILIAL" of the current row, per call
};

class OrvTest : public ::testing::Test {
protected:
    OrvTest();
    ~OrvTest() override;

    // A new sample database (orders up to 15/03/2024).
    DatabaseSettings SampleDatabase(DatabaseKind kind, const QString& name = "sample");
    // The host's data module connected to a new sample database of that kind.
    TdtmDBGeral* ConnectSample(DatabaseKind kind);
    // A shown test form with the description's objects inside "object frmTest: TTestForm".
    TTestForm* ReadForm(const AnsiString& objects);
    // Runs statements on the file through a connection of the test's own.
    void Exec(const DatabaseSettings& settings, std::initializer_list<const char*> statements);

    TListRecordingBackend backend;

private:
    QTemporaryDir folder_;
    HMODULE orv_ = nullptr;
    std::optional<TApplicationScope> scope_;
};

class OrvKindTest : public OrvTest, public ::testing::WithParamInterface<DatabaseKind> {};
std::string KindName(const ::testing::TestParamInfo<DatabaseKind>& info);

// The dialog's own descriptions of its queries, read from its form description.
// qryTeste without text, on the data module's connections, read-only on both paths.
extern const char kBareQuery[];
extern const AnsiString kFilialObjects;  // qryFilial with its two fields, dtsFilial
extern const AnsiString kClienteObjects; // qryCliente with its four texts and four fields, dtsCliente__
// The branch search button as the dialog's description sets it, over dtsFilial.
extern const char kBtnFilial[];

// The lines of a TStrings joined with "\n".
AnsiString JoinLines(const TStrings& lines);
// Every row of an open query: the values of the named fields, joined by " ".
std::vector<AnsiString> Rows(TADOIBQuery& query, std::initializer_list<const char*> fields);
