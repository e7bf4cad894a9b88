/*
 * Parses an edit mask into slots_, one per position of the edit text, and uses them to convert
 * between the stored text and the text being edited. TMaskEditState lays a cursor and a selection
 * anchor over that edit text and applies typing and deleting to it. Under a mask the edit text
 * keeps exactly one character per slot, and the blank character in an input slot means nothing is
 * entered there, so edits overwrite positions and never shift them. With an empty mask the text is
 * free and does grow and shrink. Editing calls answer true for a text change, and false when only
 * the cursor moved.
 */
#include "EditMask.h"

#include "Exceptions.h"

#include <algorithm>

namespace {

bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }

// Letters of code page 1252, accented ones included: names and codes are typed in that page.
bool isLetter(char ch)
{
    // Plain char may be signed, which would make the accented letters negative and fail every
    // range test below.
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
        return true;
    switch (c) {
    case 0x8A:
    case 0x8C:
    case 0x8E:
    case 0x9A:
    case 0x9C:
    case 0x9E:
    case 0x9F: return true;
    default: return c >= 0xC0 && c != 0xD7 && c != 0xF7; // not the signs x and /
    }
}

char toUpper(char ch)
{
    // Small and capital letters lie 0x20 apart in both main ranges, so 0xE9 becomes 0xC9. The
    // letters from 0x9A to 0x9E lie only 0x10 above their capitals, and 0xFF pairs with 0x9F.
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 'a' && c <= 'z')
        return static_cast<char>(c - 0x20);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return static_cast<char>(c - 0x20);
    switch (c) {
    case 0x9A:
    case 0x9C:
    case 0x9E: return static_cast<char>(c - 0x10);
    case 0xFF: return static_cast<char>(0x9F);
    default: return ch; // the sharp s has no capital in 1252
    }
}

char toLower(char ch)
{
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 'A' && c <= 'Z')
        return static_cast<char>(c + 0x20);
    // Mirrors toUpper. The range stops at 0xDE to leave out the sharp s at 0xDF, which has no
    // partner.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return static_cast<char>(c + 0x20);
    switch (c) {
    case 0x8A:
    case 0x8C:
    case 0x8E: return static_cast<char>(c + 0x10);
    case 0x9F: return static_cast<char>(0xFF);
    default: return ch;
    }
}

bool isMaskChar(char m) { return std::string_view("LlAaCc09#").find(m) != std::string_view::npos; }

bool admits(char maskChar, char ch)
{
    // Both cases of a mask letter admit the same characters; they differ in whether the position
    // must be filled, which required() decides. A space is admitted only by 'C' and 'c'.
    switch (maskChar) {
    case 'L':
    case 'l': return isLetter(ch);
    case 'A':
    case 'a': return isLetter(ch) || isDigit(ch);
    case 'C':
    case 'c': return static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7F;
    case '0':
    case '9': return isDigit(ch);
    case '#': return isDigit(ch) || ch == '+' || ch == '-';
    default: return false;
    }
}

[[noreturn]] void maskError(std::string_view mask, const AnsiString& problem)
{
    throw EConvertError("Edit mask '" + AnsiString(mask) + "': " + problem);
}

} // namespace

TEditMask::TEditMask(std::string_view mask) : source_(mask)
{
    // The mask part ends at the first ';' that no '\' escapes; the fields after it are plain text,
    // so the blank character may itself be ';' or '\'.
    size_t end = 0;
    // In "!99/99/0000;1;_" the scan stops at the first ';', leaving ten slots, saved literals and
    // '_' as the blank. An escape counts as two characters, so a '\' at the very end carries the
    // index past the size, which the next check catches.
    while (end < mask.size() && mask[end] != ';')
        end += mask[end] == '\\' ? 2 : 1;
    if (end > mask.size())
        maskError(mask, "ends in an escape '\\' with no character after it");
    const std::string_view body = mask.substr(0, end);

    // A field that is absent or empty leaves its member at the default.
    if (end < mask.size()) {
        const std::string_view fields = mask.substr(end + 1);
        const size_t semicolon = fields.find(';');
        const std::string_view save = fields.substr(0, semicolon);
        if (save == "0")
            saveLiterals_ = false;
        else if (save != "1" && !save.empty())
            maskError(mask, "the save-literals field '" + AnsiString(save) + "' is not 0 or 1");
        if (semicolon != std::string_view::npos) {
            const std::string_view blank = fields.substr(semicolon + 1);
            if (blank.size() == 1)
                blank_ = blank[0];
            else if (!blank.empty())
                maskError(mask, "the blank-character field '" + AnsiString(blank) + "' is not one character");
        }
    }

    // 1 turns letters to capitals, -1 to small ones, 0 leaves them as typed. The mode holds for
    // the input slots that follow until another sign changes it: in ">LL<>aa" only the first two
    // are capitalised.
    int caseMode = 0;
    for (size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (c == '\\')
            slots_.push_back({0, body[++i], 0}); // the scan above saw a character after it
        else if (c == '>')
            caseMode = 1;
        else if (c == '<' && i + 1 < body.size() && body[i + 1] == '>') {
            // "<>" is one sign, so its '>' is skipped; read on its own it would switch capitals
            // on.
            caseMode = 0;
            ++i;
        } else if (c == '<')
            caseMode = -1;
        else if (c == '!')
            trimLeading_ = true;
        else if (isMaskChar(c))
            slots_.push_back({c, 0, caseMode});
        else
            slots_.push_back({0, c, 0});
    }
}

AnsiString TEditMask::EmptyEditText() const
{
    // "99/99" with '_' as the blank gives "__/__".
    AnsiString text;
    for (const Slot& s : slots_)
        text += s.maskChar ? blank_ : s.literal;
    return text;
}

// The end position is neither a literal nor accepted by Accepts, so a cursor standing behind the
// last slot can be passed in.
bool TEditMask::IsLiteral(size_t pos) const { return pos < slots_.size() && !slots_[pos].maskChar; }

bool TEditMask::required(size_t pos) const
{
    // A literal slot has maskChar 0, which is not among the searched characters, so literals are
    // not required.
    return pos < slots_.size() && std::string_view("LAC0").find(slots_[pos].maskChar) != std::string_view::npos;
}

bool TEditMask::Accepts(size_t pos, char& ch) const
{
    if (pos >= slots_.size())
        return false;
    const Slot& s = slots_[pos];
    // A literal matches only itself, and the case mode does not touch it. For an input slot, ch is
    // rewritten in place when the mode asks for it, so callers must store ch after the call.
    if (!s.maskChar)
        return ch == s.literal;
    if (!admits(s.maskChar, ch))
        return false;
    if (s.caseMode > 0)
        ch = toUpper(ch);
    else if (s.caseMode < 0)
        ch = toLower(ch);
    return true;
}

void TEditMask::checkLength(std::string_view editText) const
{
    if (editText.size() != slots_.size())
        maskError(source_, "the edit text '" + AnsiString(editText) + "' has " + IntToStr(editText.size()) +
                               " positions instead of " + IntToStr(slots_.size()));
}

AnsiString TEditMask::TextFromEditText(std::string_view editText) const
{
    if (Empty())
        return AnsiString(editText);
    // The loop below indexes editText by slot, so the lengths must agree.
    checkLength(editText);
    AnsiString text;
    size_t firstFilled = AnsiString::npos, lastFilled = AnsiString::npos;
    for (size_t i = 0; i < slots_.size(); ++i) {
        if (!slots_[i].maskChar) {
            if (saveLiterals_)
                text += slots_[i].literal;
            continue;
        }
        const bool filled = editText[i] != blank_;
        // Gaps become spaces to keep later characters in their places; EditTextFromText turns
        // those spaces back into blanks.
        text += filled ? editText[i] : ' ';
        if (filled) {
            // Positions count in the output text, not in editText, because literals left out make
            // the two differ.
            if (firstFilled == AnsiString::npos)
                firstFilled = text.size() - 1;
            lastFilled = text.size() - 1;
        }
    }
    if (saveLiterals_)
        return text;
    if (lastFilled == AnsiString::npos)
        return AnsiString();
    // For "99/99" without saved literals, "12/3_" collects "123 " and returns "123". Under '!' the
    // leading side is cut instead: "_1/23" collects " 123" and also returns "123". Gaps between
    // filled positions stay as spaces.
    return trimLeading_ ? text.substr(firstFilled) : text.substr(0, lastFilled + 1);
}

AnsiString TEditMask::EditTextFromText(std::string_view text) const
{
    if (Empty())
        return AnsiString(text);
    AnsiString editText = EmptyEditText();
    const size_t n = slots_.size();
    // Under '!' the text is laid in from the end, so a short value fills the last positions.
    auto textAt = [&](size_t k) { return trimLeading_ ? text[text.size() - 1 - k] : text[k]; };
    size_t next = 0;
    // For "99/99", "1234" and "12/34" both give "12/34": a literal is consumed when the text has
    // it and stepped over when not. Under '!', "123" gives "_1/23". Text beyond the last slot is
    // dropped.
    for (size_t k = 0; k < n && next < text.size(); ++k) {
        const size_t pos = trimLeading_ ? n - 1 - k : k;
        if (!slots_[pos].maskChar) {
            if (textAt(next) == slots_[pos].literal)
                ++next;
            continue;
        }
        // A space or blank leaves the slot empty and uses up one character. Characters the slot
        // refuses are dropped until one fits, so "1x2" under "99" gives "12".
        while (next < text.size()) {
            char c = textAt(next++);
            if (c == ' ' || c == blank_)
                break;
            if (Accepts(pos, c)) {
                editText[pos] = c;
                break;
            }
        }
    }
    return editText;
}

bool TEditMask::Complete(std::string_view editText) const
{
    if (Empty())
        return true;
    checkLength(editText);
    // Optional positions may stay blank; only those of required() count.
    for (size_t i = 0; i < slots_.size(); ++i)
        if (required(i) && editText[i] == blank_)
            return false;
    return true;
}

AnsiString FormatMaskText(std::string_view mask, std::string_view value)
{
    return TEditMask(mask).EditTextFromText(value);
}

// editText_ is built from mask_, so mask_ has to be declared before it in the class. A maximum
// length of 0 means no limit.
TMaskEditState::TMaskEditState(std::string_view mask, int maxLength)
    : mask_(mask), maxLength_(maxLength), editText_(mask_.EmptyEditText())
{
    if (maxLength < 0)
        throw EInvalidOperation("Masked edit: the maximum length " + IntToStr(maxLength) + " is negative");
}

size_t TMaskEditState::nextInput(size_t pos) const
{
    // Returns the text's size when no input position is left; callers test for that before
    // indexing.
    while (pos < editText_.size() && mask_.IsLiteral(pos))
        ++pos;
    return pos;
}

AnsiString TMaskEditState::Text() const { return mask_.TextFromEditText(editText_); }

size_t TMaskEditState::filledEnd() const
{
    if (mask_.Empty())
        return editText_.size();
    // In "12/__" the last filled position ends at 2 and nextInput moves on to 3, behind the slash.
    // With nothing filled this is the first input position.
    size_t end = 0;
    for (size_t i = 0; i < editText_.size(); ++i)
        if (!mask_.IsLiteral(i) && editText_[i] != mask_.BlankChar())
            end = i + 1;
    return nextInput(end);
}

void TMaskEditState::SetText(std::string_view text)
{
    editText_ = mask_.EditTextFromText(text);
    cursor_ = anchor_ = filledEnd();
}

void TMaskEditState::SetCursor(size_t pos, bool extend)
{
    // Extending leaves the anchor where it was, so the selection runs between it and the new
    // cursor.
    cursor_ = std::min(pos, editText_.size());
    if (!extend)
        anchor_ = cursor_;
}

void TMaskEditState::Select(size_t start, size_t length)
{
    anchor_ = std::min(start, editText_.size());
    // The anchor is clamped first and the cursor is counted from it, so the selection stays within
    // the text.
    cursor_ = std::min(anchor_ + length, editText_.size());
}

// A click in the empty tail lands where typing would continue: in "12/__" a click at 5 goes to 3,
// while one at 1 stays.
void TMaskEditState::ClickAt(size_t pos) { SetCursor(std::min(pos, filledEnd())); }

// Input positions of the selection go blank (unmasked, the characters go); the cursor stays at
// its start.
bool TMaskEditState::deleteSelection()
{
    const size_t start = SelStart(), length = SelLength();
    if (length == 0)
        return false;
    const AnsiString before = editText_;
    if (mask_.Empty())
        editText_.erase(start, length);
    else
        for (size_t i = start; i < start + length; ++i)
            if (!mask_.IsLiteral(i))
                editText_[i] = mask_.BlankChar();
    cursor_ = anchor_ = start;
    // A selection holding only literals and blanks changes nothing and answers false.
    return editText_ != before;
}

bool TMaskEditState::TypeChar(char ch)
{
    // The selection is gone even if the character is then refused, so its removal counts in the
    // answer too.
    const bool replaced = deleteSelection();
    const bool typed = typeAtCursor(ch);
    anchor_ = cursor_;
    return typed || replaced;
}

bool TMaskEditState::typeAtCursor(char ch)
{
    if (mask_.Empty()) {
        // Control characters such as Enter and Backspace are no text and are refused.
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F)
            return false;
        if (maxLength_ > 0 && editText_.size() >= static_cast<size_t>(maxLength_))
            return false;
        editText_.insert(cursor_, 1, ch);
        ++cursor_;
        return true;
    }
    // A separator typed where the mask has it steps over it, so a date can be typed whole.
    if (char literal = ch; mask_.IsLiteral(cursor_) && mask_.Accepts(cursor_, literal)) {
        // Serves a cursor standing on the literal. After typing the 2 of "12/__" the cursor is
        // already at 3, and a '/' typed then is refused by the digit slot without effect.
        cursor_ = nextInput(cursor_ + 1);
        return false;
    }
    const size_t pos = nextInput(cursor_);
    char c = ch;
    if (!mask_.Accepts(pos, c)) {
        // A space blanks an optional position and moves on, but a required one refuses it. The
        // size test also guards the indexing below when no input position is left.
        if (ch != ' ' || pos >= editText_.size() || mask_.required(pos))
            return false;
        c = mask_.BlankChar();
    }
    // Retyping the same character answers false, yet the cursor still advances.
    const bool changed = editText_[pos] != c;
    editText_[pos] = c;
    cursor_ = nextInput(pos + 1);
    return changed;
}

bool TMaskEditState::Backspace()
{
    if (SelLength() > 0)
        return deleteSelection();
    if (mask_.Empty()) {
        if (cursor_ == 0)
            return false;
        editText_.erase(--cursor_, 1);
        anchor_ = cursor_;
        return true;
    }
    // Literals before the cursor are stepped over: in "12/__" from 3 the 2 is cleared, giving
    // "1_/__" with the cursor at 1. If only literals lie before it, nothing happens and the cursor
    // stays.
    size_t pos = cursor_;
    while (pos > 0 && mask_.IsLiteral(pos - 1))
        --pos;
    if (pos == 0)
        return false;
    --pos;
    const bool changed = editText_[pos] != mask_.BlankChar();
    editText_[pos] = mask_.BlankChar();
    cursor_ = anchor_ = pos;
    return changed;
}

bool TMaskEditState::Delete()
{
    if (SelLength() > 0)
        return deleteSelection();
    if (mask_.Empty()) {
        if (cursor_ >= editText_.size())
            return false;
        editText_.erase(cursor_, 1);
        return true;
    }
    // The cursor stays put and nothing moves up: in "12/34" from 2 the 3 is cleared, giving
    // "12/_4", and a second Delete finds that position blank and answers false.
    const size_t pos = nextInput(cursor_);
    if (pos >= editText_.size() || editText_[pos] == mask_.BlankChar())
        return false;
    editText_[pos] = mask_.BlankChar();
    return true;
}

void TMaskEditState::Clear()
{
    editText_ = mask_.EmptyEditText();
    // Position 0 may be a literal; typing finds the first input position from there through
    // nextInput.
    cursor_ = anchor_ = 0;
}
