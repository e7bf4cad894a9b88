#pragma once
// The dialog as a user meets it: loaded through the package protocol, opened through its IniProc
// on the headless backend, on a sample database file made for the test run.
#include "Cli_Ped03400.h"
#include "Database.h"
#include "HeadlessBackend.h"
#include "UserInput.h"

#include <gtest/gtest.h>
#include <memory>

struct DialogOptions {
    AnsiString branch = "0001";
    AnsiString branchName = "Matriz";
    bool bound = false;
    DatabaseKind kind = DatabaseKind::Firebird;
};

class DialogTest : public ::testing::Test {
protected:
    explicit DialogTest(DialogOptions options = {});
    ~DialogTest() override;

    // IniProc, looked up through the package protocol and called as the host's menu does.
    void Open();
    TfrmRelPedParcAtend* Dialog() const { return *frm_; }
    bool Created() const { return *created_; }

    // What the user saw, in order: "text @ focused control".
    std::vector<AnsiString> Seen() const;
    AnsiString Focus() const { return ControlName(Dialog()->ActiveControl()); }
    // Answers every message with OK.
    void AnswerMessages(int count = 1);
    // The report interactions recorded so far.
    std::vector<TInteraction> Reports() const;
    AnsiString Param(const TInteraction& report, const AnsiString& name) const;

    AnsiString Msg(const AnsiString& key) const { return Dialog()->msgPadrao->Msg(key); }
    static const DatabaseSettings& Database(DatabaseKind kind);

    THeadlessBackend backend;
    HMODULE package = nullptr;

private:
    struct Scope;
    std::unique_ptr<Scope> scope_;
    TfrmRelPedParcAtend** frm_ = nullptr;
    bool* created_ = nullptr;
};
