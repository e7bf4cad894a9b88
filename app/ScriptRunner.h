#pragma once
// Scripted sessions: one command a line against the host on the headless backend, one JSON object
// a line for every modal interaction and every `state`.
#include "HeadlessBackend.h"

#include <functional>
#include <iosfwd>

class TCustomForm;

// What the runner needs of the host: opening the dialog and finding it.
struct ScriptHost {
    std::function<void()> Open;             // the menu entry: IniProc through the dispatch
    std::function<TCustomForm*()> Dialog;   // the open dialog, or null
    std::function<bool()> DialogCreated;    // boIdCriado
    std::function<AnsiString()> ClientList; // the dialog's picked list
};

class EScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ScriptRunner {
public:
    ScriptRunner(THeadlessBackend& backend, ScriptHost host, std::ostream& out);
    ~ScriptRunner();
    // Runs every line; EScriptError "<name>:<line>: <what>" for an unknown command or control, or
    // an interaction with no answer queued.
    void Run(std::istream& in, const std::string& name);
    // One line of the script, its errors placed as Run places them.
    void RunLineAt(std::string line, const std::string& name, int number);
    void RunLine(const std::string& line);

private:
    void emitInteraction(const TInteraction& i);
    void emitState();
    class TControl* control(const std::string& name);

    THeadlessBackend& backend_;
    ScriptHost host_;
    std::ostream& out_;
};
