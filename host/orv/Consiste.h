#pragma once
// Checks and messages shared by the order module's dialogs.
#include "AnsiString.h"

// True when the text holds no content: only blanks (codes 0 to 32), mask blank characters '_'
// and the date and number literals '/', '.', '-', ':' that an untouched masked field still
// shows ("  /  /    ", "__/__/____"). Any other character is content.
bool EmptyString(const AnsiString& text);

// Shows the text as an error message; with abort true it then raises the silent EAbort, so the
// call never returns normally. With abort false it only shows the text.
void MensErro(const AnsiString& text, bool abort);

// A typed code brought to its stored form: trimmed and filled with '0' on the left up to width.
// A trimmed text of width characters or more comes back as it is.
AnsiString Ajusta(const AnsiString& text, int width);

// The edit mask of a registration number for a person type: "F" a person (11 digits), "J" a
// company (14 digits); "" (no mask: the number as stored) for any other type.
AnsiString PictPess(const AnsiString& type);
