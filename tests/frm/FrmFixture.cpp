/*
 * Gives the report form tests a world without a screen. The suite loads the packages and registers
 * the description of the derived form; each test then gets its own sample SQLite database, an
 * application scope on the headless backend, a data module and a report directory. CreateTestForm
 * has the application create the form, whose handlers write to Log, so a test can check what ran
 * and in which order. The suite's tear-down goes the opposite way to its set-up: resources first,
 * then the packages.
 */
#include "FrmFixture.h"

#include "ClassBuilder.h"
#include "Database.h"
#include "DtmDBGeral.h"
#include "Package.h"
#include "Qrddlgs.h"

#include <QFile>

namespace {

// Changes some inherited widths, the report code and the whole message table, binds the
// designer's event; FormCreate stays bound by the base description.
const char kTesteDfm[] = R"(inherited frmTeste: TfrmTeste
  Caption = 'Teste'
  ClientWidth = 316
  Visible = True
  inherited lblCodTela: TLabel
    Width = 52
    Caption = 'TST01'
  end
  inherited grbDadosRel: TGroupBox
    Width = 316
    Height = 156
    inherited panRelat: TPanel
      Width = 312
      inherited cbbReportNames: TComboBox
        Width = 243
      end
    end
  end
  inherited panMenu: TPanel
    Width = 316
    inherited lblCodRel: TLabel
      Left = 254
      Width = 49
      Caption = 'Tst01'
    end
  end
  inherited msgPadrao: TMessages
    Messages.Strings = (
      'Arq_Rel_Err|Sem defini'#231#227'o ''%s'' em ''%s''.'
      'NovoCaption|T'#237'tulo'
      'NovoPrompt|Informe o t'#237'tulo:'
      'Outra|Outra mensagem')
  end
  inherited rpddPadrao: TReportDesignerDialog
    BeforeGetQueryParams = rpddPadraoBeforeGetQueryParams
  end
end
)";

// The size leaves out the closing zero byte of the literal, so the resource ends with its text.
const PackageResource kTesteResources[] = {{"TFRMTESTE", "Teste.dfm", kTesteDfm, sizeof kTesteDfm - 1}};

std::vector<HMODULE> packages;

} // namespace

void TfrmTeste::FormCreate(TObject* Sender)
{
    // The chooser is counted on both sides of the inherited call, so the log shows what the base
    // handler put into it.
    Log.push_back("derived FormCreate, chooser " + IntToStr(cbbReportNames->Items()->Count()));
    inherited::FormCreate(Sender);
    Log.push_back("after base FormCreate, chooser " + IntToStr(cbbReportNames->Items()->Count()));
}

void TfrmTeste::rpddPadraoBeforeGetQueryParams(TParams* Params, bool&)
{
    Log.push_back("params " + IntToStr(Params->Count()));
    // A query without this parameter is left as it is; the handler does not assume that each
    // definition has it.
    if (ExistParam(Params, "P_CDFILIAL"))
        Params->ParamByName("P_CDFILIAL")->SetAsString(Branch);
}

BEGIN_CLASS(TfrmTeste)
    .Method("FormCreate", &TfrmTeste::FormCreate)
    .Method("rpddPadraoBeforeGetQueryParams", &TfrmTeste::rpddPadraoBeforeGetQueryParams);
END_CLASS

void FrmFixture::SetUpTestSuite()
{
    for (const char* name : {"_vcl", "_db", "_orv", "_qr", "_frm"})
        packages.push_back(LoadPackage(name));
    RegisterModuleResources(kTesteResources, 1);
}

void FrmFixture::TearDownTestSuite()
{
    UnregisterModuleResources(kTesteResources);
    // The last package loaded goes first, so none loses an earlier one it may rest on.
    for (auto it = packages.rbegin(); it != packages.rend(); ++it)
        UnloadPackage(*it);
    packages.clear();
}

void FrmFixture::SetUp()
{
    DatabaseSettings settings;
    settings.Kind = DatabaseKind::SQLite;
    settings.Path = folder_.filePath("sample.sqlite");
    CreateSampleDatabase(settings, EncodeDate(2024, 3, 15));
    scope_ = std::make_unique<TApplicationScope>(backend_);
    CreateDataModule(settings);
    SetReportDirectory(ReportFolder());
}

void FrmFixture::TearDown()
{
    // The application ends while the backend it was given, a member of the fixture, still exists.
    scope_.reset();
    SetReportDirectory("");
}

AnsiString FrmFixture::WriteDefinition(const char* fileName, const char* code, const char* title) const
{
    const QString path = reports_.filePath(fileName);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    // The first piece is a QByteArray so that + joins text; two plain C strings could not be
    // added. With Branch at "0002" the query lists the branches other than 0002.
    f.write(QByteArray("[Report]\nCode = ") + code + "\nTitle = " + title +
            "\n[Query]\nSELECT CDFILIAL, NMFILIAL FROM FILIAL WHERE CDFILIAL <> :P_CDFILIAL ORDER BY CDFILIAL\n"
            "[Columns]\nCDFILIAL | Filial | 20\nNMFILIAL | Nome | 80\n");
    return path.toStdString();
}

TfrmTeste* FrmFixture::CreateTestForm()
{
    TfrmTeste* form = nullptr;
    Application->CreateForm(form);
    return form;
}
