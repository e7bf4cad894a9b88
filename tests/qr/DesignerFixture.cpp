/*
 * Gives each test a new sample database of the kind under test, a separate connection for
 * independent checks, and a report designer wired to the data module. Packages are loaded once for
 * the suite and released in reverse order. Within a test the database must exist before it is
 * opened, and the application scope before the data module and designer.
 */
#include "DesignerFixture.h"

#include "Package.h"
#include "Qrddlgs.h"

#include <QFile>

namespace {
std::vector<HMODULE> packages;
// Numbers the check connections, so each test registers its own name with Qt.
int checkConnections = 0;
} // namespace

void DesignerFixture::SetUpTestSuite()
{
    for (const char* name : {"_vcl", "_db", "_orv", "_qr"})
        packages.push_back(LoadPackage(name));
}

void DesignerFixture::TearDownTestSuite()
{
    for (auto it = packages.rbegin(); it != packages.rend(); ++it)
        UnloadPackage(*it);
    packages.clear();
}

void DesignerFixture::SetUp()
{
    ASSERT_TRUE(folder_.isValid());
    DatabaseSettings settings;
    settings.Kind = GetParam();
    settings.Path = folder_.filePath(GetParam() == DatabaseKind::Firebird ? "sample.fdb" : "sample.sqlite");
    CreateSampleDatabase(settings, ReferenceDate());
    checkName_ = QString("check_%1").arg(++checkConnections);
    OpenDatabase(settings, checkName_);

    scope_ = std::make_unique<TApplicationScope>(backend_);
    TdtmDBGeral* module = CreateDataModule(settings);
    // Owned by Application, so it goes with scope_ and is not deleted here.
    designer_ = new TReportDesignerDialog(Application);
    designer_->SetADOConnection(module->adcGeral);
    designer_->SetDataBase(module->dtbGeral);
    designer_->SetTransaction(module->ibtGeral);
}

void DesignerFixture::TearDown()
{
    scope_.reset(); // the designer and the data module
    // The false keeps Qt from reopening the connection, and the temporary handle is gone before
    // removeDatabase runs.
    QSqlDatabase::database(checkName_, false).close();
    QSqlDatabase::removeDatabase(checkName_);
}

AnsiString DesignerFixture::WriteDefinition(const char* fileName, const std::string& text) const
{
    const QString path = folder_.filePath(fileName);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromStdString(AnsiToUtf8(text)));
    return path.toStdString();
}

void DesignerFixture::SetDialogParams(const AnsiString& branch, TDateTime from, TDateTime to, const AnsiString& clients)
{
    // Captures by value, because the handler runs after this call has returned. Names are tested
    // first, as a definition may declare only some of them.
    designer_->BeforeGetQueryParams = [=](TParams* params, bool&) {
        if (ExistParam(params, "P_CDFILIAL"))
            params->ParamByName("P_CDFILIAL")->SetAsString(branch);
        if (ExistParam(params, "P_DTPEDINI"))
            params->ParamByName("P_DTPEDINI")->SetAsDateTime(from);
        if (ExistParam(params, "P_DTPEDFIN"))
            params->ParamByName("P_DTPEDFIN")->SetAsDateTime(to);
        if (ExistParam(params, "L_CLIENTE"))
            params->ParamByName("L_CLIENTE")->SetAsString(clients);
    };
}

std::string KindName(const ::testing::TestParamInfo<DatabaseKind>& info)
{
    return info.param == DatabaseKind::Firebird ? "Firebird" : "SQLite";
}
