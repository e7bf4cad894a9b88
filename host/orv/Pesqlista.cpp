/*
 * Lets the user mark rows of a data source in a picker and turns their keys into a list text such
 * as ";12;34;". PesquisaLista offers the keys of the current list as marks, rebuilds the list from
 * the rows chosen, then refreshes the hint of the matching search button. The caller's list is
 * assigned only after every key has been read, so a cancel, an empty data set or an error keeps
 * the old choice. Database errors pass through ListRoutineFailure, which puts a readable message
 * in place of those it recognises.
 */
#include "Pesqlista.h"

#include "Btnpesquisa.h"
#include "Consiste.h"
#include "DataSetRows.h"
#include "Forms.h"
#include "ListDialogs.h"
#include "Log.h"

#include <algorithm>
#include <cstdio>

std::vector<AnsiString> ListKeys(const AnsiString& list)
{
    std::vector<AnsiString> keys;
    ForEachPiece(list, ';', [&](std::string_view key) {
        keys.emplace_back(key);
        return true;
    });
    return keys;
}

namespace {

// what must be given in capitals, since only the text is converted.
bool names(const AnsiString& text, const char* what) { return UpperCase(text).find(what) != AnsiString::npos; }

// The search button that opens this picker: the one of the data source's form titled as the picker.
TBtnPesquisa* pickerButton(TDataSource* source, const AnsiString& title)
{
    TComponent* form = source ? source->Owner() : nullptr;
    if (!form || title.empty())
        return nullptr;
    // Titles must match exactly, and the first button with the title is taken.
    for (int i = 0; i < form->ComponentCount(); ++i)
        if (auto* button = dynamic_cast<TBtnPesquisa*>(form->Components(i)); button && button->Title() == title)
            return button;
    return nullptr;
}

} // namespace

AnsiString ChosenListHint(const AnsiString& hint, const AnsiString& list)
{
    constexpr size_t kNamed = 5;
    static const AnsiString kChosen = "; escolhido(s): ";
    // Cutting at the marker removes what an earlier call added, so repeated choices do not pile
    // up. Without a marker find gives npos and the whole hint is kept.
    const AnsiString base = hint.substr(0, hint.find(kChosen));
    const std::vector<AnsiString> keys = ListKeys(list);
    if (keys.empty())
        return base;
    AnsiString named;
    for (size_t i = 0; i < keys.size() && i < kNamed; ++i)
        named += (i ? ", " : "") + keys[i];
    // Seven keys A to G read "A, B, C, D, E e mais 2".
    if (keys.size() > kNamed)
        named += " e mais " + IntToStr(static_cast<long long>(keys.size() - kNamed));
    return base + kChosen + named;
}

std::optional<AnsiString> ListRoutineFailure(const AnsiString& databaseText)
{
    // Both signs are needed: something is unknown, and the text names a list routine. An unknown
    // table of another name gives no message, and PesquisaLista then rethrows the error.
    const bool unknown = names(databaseText, "PROCEDURE UNKNOWN") || names(databaseText, "FUNCTION UNKNOWN") ||
                         names(databaseText, "NO SUCH FUNCTION") || names(databaseText, "NO SUCH TABLE");
    const bool listRoutine = names(databaseText, "PARAM") || names(databaseText, "INSTR") ||
                             names(databaseText, "LISTA_CLIENTE") || names(databaseText, "SE_TODOS") ||
                             names(databaseText, "SE_LISTA") || names(databaseText, "JSON_EACH");
    std::optional<AnsiString> message;
    // Tested first because this name also contains LISTA_CLIENTE; in the other order a text that
    // also reports something unknown would get the installation message.
    if (names(databaseText, "LISTA_CLIENTE_INVALIDA"))
        message = "A lista de clientes tem um c\xF3"
                  "digo mais longo que um c\xF3"
                  "digo de cliente. "
                  "Escolha os clientes de novo na lista.";
    else if (unknown && listRoutine)
        message = "O banco de dados n\xE3"
                  "o tem as rotinas das listas de clientes (PARAM, INSTR, "
                  "LISTA_CLIENTE, SE_TODOS e SE_LISTA). Pe\xE7"
                  "a ao administrador que as instale com o arquivo "
                  "data/firebird-routines.sql do programa.";
    // The user sees only the replacement, so the database's own words are kept in the log.
    if (message)
        LogError(AnsiToUtf8(databaseText));
    return message;
}

void PesquisaLista(TDataSource* source, const AnsiString& keyField, const AnsiString& titleText, bool flag,
                   AnsiString& list)
{
    (void)flag;
    TDataSet* dataSet = source ? source->DataSet() : nullptr;
    if (!dataSet)
        throw EInvalidOperation("PesquisaLista: " + (source ? "the data source " + source->Name() + " has no data set"
                                                            : AnsiString("no data source")));
    // "Clientes|Nenhum cliente" gives the title "Clientes" and the message "Nenhum cliente".
    // Without a bar the whole text is the title and an empty data set ends the search without a
    // message.
    const size_t bar = titleText.find('|');
    const AnsiString title = titleText.substr(0, bar);
    const AnsiString emptyMessage = bar == AnsiString::npos ? AnsiString() : titleText.substr(bar + 1);

    // A picker that takes rows as they arrive shows before a slow query's first row.
    const bool whileArriving = Application->ListDialogs().PicksWhileRowsArrive();
    // The picker of such rows closes by itself on a list that turns out empty.
    auto saidEmpty = [&] {
        // While rows are still arriving, having none yet does not prove the data set empty.
        if (dataSet->Arriving() || !dataSet->IsEmpty())
            return false;
        if (!emptyMessage.empty())
            MensErro(emptyMessage, false);
        return true;
    };
    std::optional<TDataSetRows> rows; // made once open: a data set without fields of its own gets them then
    std::optional<std::vector<size_t>> chosen;
    try {
        if (!dataSet->Active())
            whileArriving ? dataSet->OpenInBackground() : dataSet->Open();
        if (saidEmpty())
            return;
        rows.emplace(*dataSet, keyField);
        TPickerRequest request;
        request.Title = title;
        request.Rows = &*rows;
        request.ListText = list;
        for (const AnsiString& key : ListKeys(list))
            request.MarkedKeys.insert(key);
        chosen = Application->ListDialogs().PickRows(request);
        if (!chosen) {
            // No choice means either a cancel or a list that turned out empty; this call shows the
            // message in the second case only. The list stays unchanged in both.
            saidEmpty();
            return;
        }
    } catch (const EDatabaseError& e) {
        const std::optional<AnsiString> message = ListRoutineFailure(e.Message());
        if (!message)
            throw;
        // With true this raises the silent abort, so the return below is not reached.
        MensErro(*message, true);
        return;
    }
    // Rows 4, 1, 4 become 1, 4: the list follows the data set's order and takes no row twice.
    std::sort(chosen->begin(), chosen->end());
    chosen->erase(std::unique(chosen->begin(), chosen->end()), chosen->end());
    AnsiString result;
    for (size_t row : *chosen) {
        const AnsiString key = rows->Key(row);
        if (key.empty())
            continue; // a row without a key cannot be named
        if (key.find(';') != AnsiString::npos)
            throw EInvalidOperation("PesquisaLista: the key '" + key + "' of " + keyField +
                                    " holds the list separator ';'");
        // Keys 12 and 34 build ";12;" and then ";12;34;". With a separator on both sides of each
        // key, a search for ";12;" cannot match 112. When no row is chosen the result is "", not
        // ";".
        result += (result.empty() ? ";" : "") + key + ";";
    }
    list = result;
    if (TBtnPesquisa* button = pickerButton(source, title))
        button->SetHint(ChosenListHint(button->Hint(), list));
}
