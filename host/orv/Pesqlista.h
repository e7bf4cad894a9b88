#pragma once
// The list picker: the user marks any number of a data source's rows.
#include "DB.h"

#include <optional>

// Opens the data set of source (when closed) and offers its rows with the visible fields under
// their DisplayLabel, each cell through the field's get-text. titleText is "<title>|<message for
// an empty list>"; an empty data set shows that message (no abort) and leaves list as it came.
// The rows whose keyField value list names come marked. On confirm list becomes the chosen
// rows' keys in row order, each enclosed by ";" (";000001;000017;"), or "" when none is chosen;
// on cancel list stays as it came. flag is reserved and has no effect. After a confirm, the hint
// of the search button of source's form titled as the picker names the first chosen keys.
// A key that holds ";" itself cannot be listed: EInvalidOperation naming it.
void PesquisaLista(TDataSource* source, const AnsiString& keyField, const AnsiString& titleText, bool flag,
                   AnsiString& list);

// A search button's hint followed by the first keys of list ("Pesquisar; escolhido(s): 000001,
// 000003 e mais 4"); the hint alone for an empty list.
AnsiString ChosenListHint(const AnsiString& hint, const AnsiString& list);

// The keys a list names, in its order ("" parts skipped).
std::vector<AnsiString> ListKeys(const AnsiString& list);

// The message for a database failure that comes from the client-list routines (PARAM, INSTR,
// LISTA_CLIENTE, SE_TODOS, SE_LISTA): missing from the database, or given a malformed list. nullopt for any other
// failure. The database's own text is written to standard error.
std::optional<AnsiString> ListRoutineFailure(const AnsiString& databaseText);
