/*
 * Drives the dialog from text commands and writes what happens as JSON lines. Run passes each line
 * of a stream to RunLineAt, which adds the position to errors, and RunLine splits off the command
 * word and acts through the host callbacks, the User functions and the backend. Modal interactions
 * come back through the backend's callback, so their JSON can appear while a command is still
 * running. The answer to an interaction must therefore be queued by an earlier line; the menu
 * command queues its own. Script text and output are UTF-8 while control names and values are
 * ANSI, so both directions convert.
 */
#include "ScriptRunner.h"

#include "StdCtrls.h"
#include "UserInput.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <istream>
#include <ostream>
#include <sstream>

namespace {

QString utf8(const AnsiString& s) { return QString::fromStdString(AnsiToUtf8(s)); }

// An empty name becomes JSON null, so a reader of the output can tell "no control" from a
// control's name.
QJsonValue nameOrNull(const AnsiString& s) { return s.empty() ? QJsonValue() : QJsonValue(utf8(s)); }

// Takes the first word off rest and leaves the remainder there, so successive calls walk through
// the arguments. Only one separator after the word is dropped: from "type edNome  Ana" (two
// spaces) two calls return "type" and "edNome" and leave " Ana". When only blanks remain, the
// result and rest are both empty.
std::string firstWord(std::string& rest)
{
    size_t b = rest.find_first_not_of(" \t");
    if (b == std::string::npos) {
        rest.clear();
        return {};
    }
    size_t e = rest.find_first_of(" \t", b);
    std::string word = rest.substr(b, e == std::string::npos ? std::string::npos : e - b);
    rest = e == std::string::npos ? std::string() : rest.substr(e + 1);
    return word;
}

// Blank entries are dropped and the others trimmed: "10, ,20" gives "10" and "20", and an empty
// text gives an empty list.
std::vector<AnsiString> splitCodes(const std::string& text)
{
    std::vector<AnsiString> codes;
    std::stringstream in(text);
    std::string code;
    while (std::getline(in, code, ','))
        if (!Trim(code).empty())
            codes.push_back(Utf8ToAnsi(Trim(code)));
    return codes;
}

TShortCut keyByName(const std::string& name)
{
    if (const std::optional<TShortCut> key = TextToShortCut(name))
        return *key;
    throw EScriptError("tecla desconhecida '" + name + "'");
}

} // namespace

ScriptRunner::ScriptRunner(THeadlessBackend& backend, ScriptHost host, std::ostream& out)
    : backend_(backend), host_(std::move(host)), out_(out)
{
    // The callback holds this runner's address, so it must not outlive the runner; the destructor
    // clears it.
    backend_.OnInteraction = [this](const TInteraction& i) { emitInteraction(i); };
}

ScriptRunner::~ScriptRunner() { backend_.OnInteraction = nullptr; }

// The kind decides the keys of the object. Report, help and menu have their own layouts, and any
// other kind passes through under its own name with a text or title, so a new kind still produces
// a line.
void ScriptRunner::emitInteraction(const TInteraction& i)
{
    QJsonObject o;
    if (i.Kind == "report") {
        o["event"] = "report";
        o["action"] = utf8(i.Action);
        o["report"] = utf8(i.Report);
        QJsonObject params;
        for (const auto& [name, value] : i.Params)
            params[utf8(name)] = utf8(value);
        o["params"] = params;
        o["rows"] = static_cast<qint64>(i.Rows);
        if (!i.Path.empty())
            o["path"] = QString::fromStdString(i.Path); // a path is UTF-8 already
    } else if (i.Kind == "help") {
        o["event"] = "help";
        o["file"] = utf8(i.Text);
        o["context"] = i.Context;
        o["page"] = QString::fromStdString(i.Path);
        o["focus"] = nameOrNull(i.Focus);
    } else if (i.Kind == "menu") {
        o["event"] = "menu";
        o["item"] = nameOrNull(i.Text);
        QJsonArray items;
        // The menu's items arrive as one text with a line break between them, and empty pieces are
        // skipped.
        for (const QString& item : utf8(i.List).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            items.append(item);
        o["items"] = items;
        o["focus"] = nameOrNull(i.Focus);
    } else {
        o["event"] = utf8(i.Kind);
        // Messages and prompts carry their words under "text"; the remaining kinds put them under
        // "title".
        o[i.Kind == "message" || i.Kind == "prompt" ? "text" : "title"] = utf8(i.Text);
        if (i.Kind == "search" || i.Kind == "picker")
            o["rows"] = static_cast<qint64>(i.Rows);
        if (i.Kind == "picker")
            o["list"] = utf8(i.List);
        o["focus"] = nameOrNull(i.Focus);
    }
    // Flushed after each object, so a program reading through a pipe sees the interaction at once
    // and not when the buffer fills.
    out_ << QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString() << '\n' << std::flush;
}

// Works without a dialog too: focus and stListaCliente are then null and controls is an empty
// object, so the same keys are present in both cases.
void ScriptRunner::emitState()
{
    QJsonObject o;
    o["event"] = "state";
    TCustomForm* dialog = host_.Dialog();
    o["focus"] = dialog ? nameOrNull(ControlName(dialog->ActiveControl())) : QJsonValue();
    o["boIdCriado"] = host_.DialogCreated();
    o["stListaCliente"] = dialog ? QJsonValue(utf8(host_.ClientList())) : QJsonValue();
    o["cursor"] = Screen ? Screen->Cursor() : 0;
    QJsonObject controls;
    if (dialog)
        for (int i = 0; i < dialog->ComponentCount(); ++i) {
            auto* c = dynamic_cast<TControl*>(dialog->Components(i));
            // Components that are not controls are left out, and so are unnamed controls, because
            // the name is the key in the output.
            if (!c || c->Name().empty())
                continue;
            QJsonObject state;
            state["text"] = utf8(c->Text());
            state["enabled"] = c->Enabled();
            if (auto* radio = dynamic_cast<TRadioButton*>(c))
                state["checked"] = radio->Checked();
            controls[utf8(c->Name())] = state;
        }
    o["controls"] = controls;
    out_ << QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString() << '\n' << std::flush;
}

// Never returns null: a closed dialog and an unknown name both throw, so callers use the result
// directly.
TControl* ScriptRunner::control(const std::string& name)
{
    TCustomForm* dialog = host_.Dialog();
    if (!dialog)
        throw EScriptError("nenhum diálogo aberto (use 'open' antes)");
    auto* c = dynamic_cast<TControl*>(dialog->FindComponent(Utf8ToAnsi(name)));
    if (!c)
        throw EScriptError("controle desconhecido '" + name + "'");
    return c;
}

// Runs one command. Each branch takes its arguments from rest in order with firstWord, so the
// separate statements that do so must keep their sequence. Words left over after a command's
// arguments are ignored.
void ScriptRunner::RunLine(const std::string& line)
{
    std::string rest = line;
    const std::string command = firstWord(rest);
    if (command.empty() || command[0] == '#')
        return;
    // For commands that need a control able to take the focus; a control of another class is
    // refused by name.
    auto windowed = [&](const std::string& name) {
        auto* w = dynamic_cast<TWinControl*>(control(name));
        if (!w)
            throw EScriptError("'" + name + "' não recebe o foco");
        return w;
    };
    if (command == "open") {
        host_.Open();
    } else if (command == "close") {
        if (TCustomForm* dialog = host_.Dialog())
            User::Close(dialog);
        else
            throw EScriptError("nenhum diálogo aberto");
    } else if (command == "focus") {
        User::Focus(windowed(firstWord(rest)));
    } else if (command == "type") {
        TWinControl* target = windowed(firstWord(rest));
        // The rest of the line is typed untrimmed, so leading and trailing spaces in the script
        // reach the control.
        User::Type(target, Utf8ToAnsi(rest));
    } else if (command == "clear") {
        auto* edit = dynamic_cast<TCustomEdit*>(windowed(firstWord(rest)));
        if (!edit)
            throw EScriptError("só campos de texto podem ser limpos");
        User::Clear(edit);
    } else if (command == "click") {
        User::Click(control(firstWord(rest)));
    } else if (command == "key") {
        TWinControl* target = windowed(firstWord(rest));
        const TShortCut key = keyByName(firstWord(rest));
        User::Key(target, key.Key, key.Shift);
    } else if (command == "preview") {
        if (firstWord(rest) != "save")
            throw EScriptError("preview pede save (o Salvar... da próxima visualização)");
        backend_.Viewer().QueuePreviewSave();
    } else if (command == "menu") {
        // A right click on the control, then the item named (or cancel) on its context menu.
        TControl* target = control(firstWord(rest));
        const std::string item = Trim(rest);
        if (item.empty())
            throw EScriptError("menu pede o controle e o item do menu, ou cancel");
        // Queued before the right click because the menu looks for its answer while ContextMenu is
        // still running.
        backend_.Queue(item == "cancel" ? TAnswer::MakeCancel(TAnswer::Menu) : TAnswer::MakeMenu(Utf8ToAnsi(item)));
        const bool shown = User::ContextMenu(target);
        if (!shown) {
            backend_.DropLastAnswer(); // the menu's answer, still the last: no menu took it
            // Two causes are told apart: a text field that did not become the active control, so
            // that its menu never opened, and a control without a context menu.
            const TCustomForm* form = target->ParentForm();
            if (dynamic_cast<TCustomEdit*>(target) && form && form->ActiveControl() != target)
                throw EScriptError("o foco não chegou a '" + AnsiToUtf8(target->Name()) +
                                   "' (a verificação do campo deixado o manteve lá), e o menu não abriu");
            throw EScriptError("'" + AnsiToUtf8(target->Name()) + "' não tem menu de contexto");
        }
    } else if (command == "state") {
        emitState();
    } else if (command == "answer") {
        const std::string kind = firstWord(rest);
        const std::string value = Trim(rest);
        const bool cancel = value == "cancel";
        if (kind == "ok")
            backend_.Queue(TAnswer::MakeOk());
        else if (kind == "choose") {
            // Text that is not a number becomes 0 and is refused by the check below. "cancel" also
            // becomes 0, which is why that check exempts it.
            const long long row = StrToIntDef(value, 0);
            if (!cancel && row < 1)
                throw EScriptError("answer choose pede uma linha contada a partir de 1, ou cancel");
            backend_.Queue(cancel ? TAnswer::MakeCancel(TAnswer::Choose)
                                  : TAnswer::MakeChoose(static_cast<size_t>(row)));
        } else if (kind == "pick")
            backend_.Queue(cancel ? TAnswer::MakeCancel(TAnswer::Pick) : TAnswer::MakePick(splitCodes(value)));
        else if (kind == "text")
            backend_.Queue(cancel ? TAnswer::MakeCancel(TAnswer::Text) : TAnswer::MakeText(Utf8ToAnsi(value)));
        else if (kind == "save") {
            if (value.empty())
                throw EScriptError("answer save pede um caminho, ou cancel");
            // The path stays in UTF-8, unlike the text and menu answers, which are converted to
            // ANSI.
            backend_.Queue(cancel ? TAnswer::MakeCancel(TAnswer::Save) : TAnswer::MakeSave(value));
        } else if (kind == "menu") {
            if (value.empty())
                throw EScriptError("answer menu pede o item do menu, ou cancel");
            backend_.Queue(cancel ? TAnswer::MakeCancel(TAnswer::Menu) : TAnswer::MakeMenu(Utf8ToAnsi(value)));
        } else
            throw EScriptError("resposta desconhecida '" + kind + "'");
    } else {
        throw EScriptError("comando desconhecido '" + command + "'");
    }
}

void ScriptRunner::Run(std::istream& in, const std::string& name)
{
    std::string line;
    int number = 0;
    // Blank and comment lines are counted too, so the number matches the one an editor shows. The
    // first error leaves the loop and the later lines do not run.
    while (std::getline(in, line))
        RunLineAt(line, name, ++number);
}

void ScriptRunner::RunLineAt(std::string line, const std::string& name, int number)
{
    // getline removes only the line feed; without this, "open" from a file with CRLF endings would
    // arrive as an unknown command ending in a carriage return.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    const std::string where = name + ":" + std::to_string(number) + ": ";
    try {
        RunLine(line);
    } catch (const EScriptError& e) {
        throw EScriptError(where + e.what());
    } catch (const EBackendFailure& e) {
        throw EScriptError(where + e.what());
    } catch (const Exception& e) {
        // This message is ANSI and is converted, so that the whole error text, position included,
        // is UTF-8.
        throw EScriptError(where + AnsiToUtf8(e.Message()));
    }
}
