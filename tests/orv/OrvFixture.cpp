/*
 * Supplies what the tests share: a backend that copies the lists it is asked to show, a form whose
 * handlers a form text can name, and a fixture that owns the package, the scope and the sample
 * databases. A test makes a database and its data module first, then reads a form text whose
 * queries refer to dtmDBGeral. Shown rows pass through keep before the headless dialog answers, so
 * what was shown and what was chosen can be compared.
 */
#include "OrvFixture.h"

#include "ClassBuilder.h"
#include "Consiste.h"
#include "DialogObjects.h"
#include "EditMask.h"
#include "Reader.h"

#include <QSqlError>
#include <QSqlQuery>

// The row count is that of the fetched rows, so everything is fetched before the loop. Cells are
// copied as text and outlive the row source; an empty source still adds an entry, with column
// titles and no cells.
void TListRecordingBackend::keep(const AnsiString& title, TRowSource& rows, std::set<AnsiString> marked)
{
    rows.FetchAll();
    List list{title, rows.ColumnTitles(), {}, std::move(marked)};
    for (size_t r = 0; r < rows.FetchedRows(); ++r) {
        list.Cells.emplace_back();
        for (size_t c = 0; c < list.Columns.size(); ++c)
            list.Cells.back().push_back(rows.Cell(r, c));
    }
    Lists.push_back(std::move(list));
}

TUserServices TListRecordingBackend::Services()
{
    TUserServices services = THeadlessBackend::Services();
    // The pointer is to a member, so this backend must outlive whoever uses the services.
    services.ListDialogs = &dialogs_;
    return services;
}

std::optional<size_t> TListRecordingBackend::Dialogs::ChooseRow(const TSearchRequest& request)
{
    // Recording comes before the answer, so a cancelled list is kept as well.
    backend_.keep(request.Title, *request.Rows);
    return THeadlessListDialogs::ChooseRow(request);
}

std::optional<std::vector<size_t>> TListRecordingBackend::Dialogs::PickRows(const TPickerRequest& request)
{
    backend_.keep(request.Title, *request.Rows, request.MarkedKeys);
    return THeadlessListDialogs::PickRows(request);
}

void TTestForm::btnFilialBeforePesq(TObject*, bool& flag)
{
    auto* query = Get<TADOIBQuery>("qryFilial");
    // An open query keeps its rows when parameters change, so it has to be closed before new
    // values can count.
    query->Close();
    query->ParamByName("P_CDFILIAL")->SetAsString("");
    query->ParamByName("P_TCDFILIAL")->SetAsString("T");
    if (StopSearch)
        flag = false;
}

void TTestForm::btnFilialAfterPesq(TObject*)
{
    AfterPesqRows.push_back(Get<TField>("qryFilialCDFILIAL")->AsString() + " " +
                            Get<TField>("qryFilialNMFILIAL")->AsString());
}

void TTestForm::qryClienteNRINSJURCLIEGetText(TField*, AnsiString& Text, bool)
{
    const AnsiString number = Get<TField>("qryClienteNRINSJURCLIE")->AsString();
    // The mask comes from the current row's own person type, so rows of different types are laid
    // out differently.
    const AnsiString mask = PictPess(Get<TField>("qryClienteIDTPIJURCLIE")->AsString());
    Text = FormatMaskText(mask, number);
}

BEGIN_CLASS(TTestForm)
    .Method("btnFilialBeforePesq", &TTestForm::btnFilialBeforePesq)
    .Method("btnFilialAfterPesq", &TTestForm::btnFilialAfterPesq)
    .Method("qryClienteNRINSJURCLIEGetText", &TTestForm::qryClienteNRINSJURCLIEGetText);
END_CLASS

OrvTest::OrvTest()
{
    // The scope opens before the package loads, and the destructor undoes the two in reverse.
    scope_.emplace(backend);
    orv_ = LoadPackage("_orv"); // and with it _rtl, _vcl and _db
}

OrvTest::~OrvTest()
{
    scope_.reset(); // the forms and the data module go while their classes are registered
    UnloadPackage(orv_);
}

DatabaseSettings OrvTest::SampleDatabase(DatabaseKind kind, const QString& name)
{
    DatabaseSettings settings;
    settings.Kind = kind;
    // The path depends on name and kind alone: "old" on Firebird gives old.fdb. Two databases of
    // one kind in a test need different names.
    settings.Path = folder_.filePath(name + (kind == DatabaseKind::Firebird ? ".fdb" : ".sqlite"));
    CreateSampleDatabase(settings, EncodeDate(2024, 3, 15));
    return settings;
}

TdtmDBGeral* OrvTest::ConnectSample(DatabaseKind kind) { return CreateDataModule(SampleDatabase(kind)); }

TTestForm* OrvTest::ReadForm(const AnsiString& objects)
{
    auto* form = new TTestForm(Application);
    // The closing "end" is appended directly, so the objects' text must finish with a line break.
    ReadComponentText(form, "object frmTest: TTestForm\n" + objects + "end\n", "TestForm.dfm");
    form->Show();
    return form;
}

void OrvTest::Exec(const DatabaseSettings& settings, std::initializer_list<const char*> statements)
{
    {
        // The inner block destroys the handle and its queries first, because Qt wants no
        // connection in use when removeDatabase is called.
        QSqlDatabase db = OpenDatabase(settings, "orv_test_exec");
        for (const char* sql : statements) {
            QSqlQuery query(db);
            // A failing statement marks the test as failed, but the statements after it still run.
            if (!query.exec(sql))
                ADD_FAILURE() << sql << ": " << query.lastError().text().toStdString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("orv_test_exec");
}

std::string KindName(const ::testing::TestParamInfo<DatabaseKind>& info)
{
    return info.param == DatabaseKind::Firebird ? "Firebird" : "SQLite";
}

AnsiString JoinLines(const TStrings& lines)
{
    AnsiString text;
    for (size_t i = 0; i < lines.Lines.size(); ++i)
        text += (i ? "\n" : "") + lines.Lines[i];
    return text;
}

// Moves the query's own cursor and leaves it at the end. The separator depends on the row text so
// far, so an empty first value leaves no leading space: "" and "x" give "x".
std::vector<AnsiString> Rows(TADOIBQuery& query, std::initializer_list<const char*> fields)
{
    std::vector<AnsiString> rows;
    TDataSet* ds = query.Query();
    for (ds->First(); !ds->Eof(); ds->Next()) {
        AnsiString row;
        for (const char* f : fields)
            row += (row.empty() ? "" : " ") + ds->FieldByName(f)->AsString();
        rows.push_back(row);
    }
    return rows;
}

const char kBareQuery[] = R"(  object qryTeste: TADOIBQuery
    ADOConnection = dtmDBGeral.adcGeral
    DataBase = dtmDBGeral.dtbGeral
    Transaction = dtmDBGeral.ibtGeral
    ADOLockType = ltReadOnly
  end
)";

// Both texts are computed at start-up, so a global in another source file must not use them in its
// initialiser.
const AnsiString kFilialObjects = DialogObjects({"dtsFilial", "qryFilial"});
const AnsiString kClienteObjects = DialogObjects({"dtsCliente__", "qryCliente"});

// Needs kFilialObjects in the same form, for dtsFilial, and the two handler names as TTestForm
// registers them.
const char kBtnFilial[] = R"(  object medCdFilial: TMaskEdit
    EditMask = '>aaaa;0; '
    MaxLength = 4
  end
  object btnFilial: TBtnPesquisa
    Hint = 'Pesquisar'
    ParentShowHint = False
    NumGlyphs = 2
    Associate = medCdFilial
    Title = 'Filial'
    DataSource = dtsFilial
    EmptyError = 'N'#227'o h'#225' filial cadastrada.'
    OnBeforePesq = btnFilialBeforePesq
    OnAfterPesq = btnFilialAfterPesq
  end
)";
