#pragma once
// A small report dialog derived from the report base form, with an inherited description of its
// own like the real dialog's, created through the application on the headless backend over a
// sample SQLite database and a report directory of the test's own.
#include "Dadosgerrel.h"
#include "HeadlessBackend.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class TfrmTeste : public TfrmDadosGerRel {
    DECLARE_CLASS(TfrmTeste, TfrmDadosGerRel)
public:
    using TfrmDadosGerRel::TfrmDadosGerRel;

    void FormCreate(TObject* Sender);
    void rpddPadraoBeforeGetQueryParams(TParams* Params, bool& flag);

    // What the handlers saw, in order.
    std::vector<AnsiString> Log;
    AnsiString Branch = "0002";
};

class FrmFixture : public ::testing::Test {
public:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

protected:
    void SetUp() override;
    void TearDown() override;

    AnsiString ReportFolder() const { return reports_.path().toStdString(); }
    AnsiString WriteDefinition(const char* fileName, const char* code, const char* title) const;
    // Creates the test form as the application does.
    TfrmTeste* CreateTestForm();

    THeadlessBackend backend_;

private:
    QTemporaryDir folder_, reports_;
    std::unique_ptr<TApplicationScope> scope_;
};
