#pragma once
// Edit masks in the platform's syntax: "<mask>;<save literals 0|1>;<blank character>".
// Mask characters: L (letter, required) l (letter, optional) A (letter or digit, required)
// a (letter or digit, optional) C (any character, required) c (any character, optional)
// 0 (digit, required) 9 (digit, optional) # (digit or sign, optional). Directives: > upper-case
// what follows, < lower-case, <> back to no case conversion, ! trim leading instead of trailing
// blanks, \ the next character is a literal. Every other character is a literal.
// This is the only code that knows mask characters.
#include "AnsiString.h"

#include <string_view>
#include <vector>

class TEditMask {
public:
    explicit TEditMask(std::string_view mask);

    bool Empty() const { return slots_.empty(); }
    bool SaveLiterals() const { return saveLiterals_; }
    char BlankChar() const { return blank_; }
    size_t Length() const { return slots_.size(); } // positions in the edit text

    // The edit text of an untouched field: literals in place, blank characters elsewhere.
    AnsiString EmptyEditText() const;
    bool IsLiteral(size_t pos) const;
    // Whether ch may stand at pos; ch comes back case-converted as the mask says.
    bool Accepts(size_t pos, char& ch) const;
    // The data text from an edit text: literals dropped unless saved, unfilled positions dropped
    // (trailing ones; leading ones under '!'), blank characters as blanks.
    AnsiString TextFromEditText(std::string_view editText) const;
    // Lays a data text into the mask, as a field given that text shows it.
    AnsiString EditTextFromText(std::string_view text) const;
    // True when every required position of the edit text is filled.
    bool Complete(std::string_view editText) const;

private:
    struct Slot {
        char maskChar;  // 0 for a literal
        char literal;
        int caseMode;   // 0 none, 1 upper, -1 lower
    };
    std::vector<Slot> slots_;
    bool saveLiterals_ = true;
    bool trimLeading_ = false;
    char blank_ = '_';
};

// Lays value into mask as the masked edit shows it (its edit text); an empty mask gives the
// value unchanged.
AnsiString FormatMaskText(std::string_view mask, std::string_view value);

// The typing state of a masked edit: the edit text and the cursor, changed by keys.
class TMaskEditState {
public:
    explicit TMaskEditState(std::string_view mask, int maxLength = 0);

    const AnsiString& EditText() const { return editText_; }
    AnsiString Text() const;
    void SetText(std::string_view text); // as code sets it: laid into the mask
    size_t Cursor() const { return cursor_; }
    void SetCursor(size_t pos);

    // A typed character: true when it changed the text. Unmasked, maxLength limits the length.
    bool TypeChar(char ch);
    bool Backspace();
    bool Delete();
    void Clear(); // as "select all, delete"

private:
    TEditMask mask_;
    int maxLength_;
    AnsiString editText_;
    size_t cursor_ = 0;
};
