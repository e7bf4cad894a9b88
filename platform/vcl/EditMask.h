#pragma once
// Edit masks in the platform's syntax: "<mask>;<save literals 0|1>;<blank character>".
// Mask characters: L (letter, required) l (letter, optional) A (letter or digit, required)
// a (letter or digit, optional) C (any character, required) c (any character, optional)
// 0 (digit, required) 9 (digit, optional) # (digit or sign, optional). Directives: > upper-case
// what follows, < lower-case, <> back to no case conversion, ! trim leading instead of trailing
// blanks, \ the next character is a literal. Every other character is a literal.
// This is the only code that knows mask characters.
#include "AnsiString.h"

#include <algorithm>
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
    bool IsLiteral(size_t pos) const; // false past the end
    // Whether ch may stand at pos (a literal position admits only its literal, no position lies
    // past the end); ch comes back case-converted as the mask says.
    bool Accepts(size_t pos, char& ch) const;
    // The data text from an edit text: literals dropped unless saved, unfilled positions dropped
    // (trailing ones; leading ones under '!'), blank characters as blanks. With literals saved
    // every position stays, so the text keeps the mask's shape ("  /  /    ").
    // EConvertError when the edit text is not as long as the mask.
    AnsiString TextFromEditText(std::string_view editText) const;
    // Lays a data text into the mask, as a field given that text shows it. Characters go into the
    // positions in order (from the end under '!'): a literal position takes its literal and uses up
    // an equal character of the text; an input position takes the next character that it admits,
    // a blank (' ' or the blank character) leaves it unfilled, and characters that it does not
    // admit are skipped. Characters left over are dropped.
    AnsiString EditTextFromText(std::string_view text) const;
    // True when every required position of the edit text is filled.
    bool Complete(std::string_view editText) const;

private:
    friend class TMaskEditState;
    bool required(size_t pos) const;
    void checkLength(std::string_view editText) const;

    struct Slot {
        char maskChar; // 0 for a literal
        char literal;
        int caseMode; // 0 none, 1 upper, -1 lower
    };
    std::vector<Slot> slots_;
    bool saveLiterals_ = true;
    bool trimLeading_ = false;
    char blank_ = '_';
    AnsiString source_; // for error messages
};

// Lays value into mask as the masked edit shows it (its edit text); an empty mask gives the
// value unchanged.
AnsiString FormatMaskText(std::string_view mask, std::string_view value);

// The typing state of a masked edit: the edit text and the cursor, changed by keys.
class TMaskEditState {
public:
    // maxLength 0: unlimited; EInvalidOperation when negative.
    explicit TMaskEditState(std::string_view mask, int maxLength = 0);

    const AnsiString& EditText() const { return editText_; }
    AnsiString Text() const;
    void SetText(std::string_view text); // as code sets it: laid into the mask
    size_t Cursor() const { return cursor_; }
    // Moves the cursor; extend keeps the selection's other end where it was (Shift held).
    void SetCursor(size_t pos, bool extend = false);
    // The selection runs between the anchor and the cursor; none when they meet.
    size_t SelStart() const { return std::min(anchor_, cursor_); }
    size_t SelLength() const { return anchor_ > cursor_ ? anchor_ - cursor_ : cursor_ - anchor_; }
    void Select(size_t start, size_t length);
    void SelectAll() { Select(0, editText_.size()); }
    // Where a click at pos leaves the cursor: a click into the blank part at the end (or into an
    // empty field) goes to the first free position, so typing starts there.
    void ClickAt(size_t pos);

    // A typed character: true when it changed the text. A selection is cleared first, so typing
    // replaces it. Unmasked, maxLength limits the length. Masked, a blank typed at an optional
    // position leaves it unfilled and moves on.
    bool TypeChar(char ch);
    // With a selection, both clear it.
    bool Backspace();
    bool Delete();
    void Clear(); // as "select all, delete"

private:
    size_t nextInput(size_t pos) const; // first input position at or after pos
    size_t filledEnd() const;           // past the last filled input position
    bool deleteSelection();
    bool typeAtCursor(char ch);

    TEditMask mask_;
    int maxLength_;
    AnsiString editText_;
    size_t cursor_ = 0;
    size_t anchor_ = 0;
};
