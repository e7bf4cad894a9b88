/*
 * Checks masked text entry, mostly through tables of inputs and expected results. TEditMask splits
 * a string made of mask, save flag and blank, tells which characters a position admits, and
 * converts between the edit text as displayed and the text as stored. TMaskEditState keeps an edit
 * text and a cursor on top of a mask and takes single keys; the tests drive it through press and
 * compare edit text, stored text and cursor afterwards. The tables for conversion run in both
 * directions, so a change to one direction has to be matched in the other.
 */
#include "EditMask.h"
#include "Exceptions.h"

#include <gtest/gtest.h>

namespace {

const char* const kBranch = ">aaaa;0; ";
const char* const kDate = "!99/99/9999;1;_";
const char* const kCpf = "999.999.999-99;0;_";
const char* const kCnpj = "99.999.999/9999-99;0;_";

// emptyEditText is the display before anything is typed: the blank at each position to be filled,
// with the literals already in place.
struct ParseCase {
    const char* mask;
    const char* emptyEditText;
    bool saveLiterals;
    char blank;
};
const ParseCase kParses[] = {
    {kBranch, "    ", false, ' '},        {kDate, "__/__/____", true, '_'},
    {kCpf, "___.___.___-__", false, '_'}, {"99-99", "__-__", true, '_'}, // both fields left out
    {"99-99;0", "__-__", false, '_'},                                    // blank field left out
    {"99-99;0;", "__-__", false, '_'},                                   // blank field empty
    {"99\\;\\9;1;*", "**;9", true, '*'},                                 // escaped ';' and mask character are literals
    {"99;1;;", ";;", true, ';'},                                         // the blank itself may be ';'
    {"99;1;\\", "\\\\", true, '\\'},                                     // ... or '\'
    {"<>!>L<l", "__", true, '_'},                                        // directives take no position
};

TEST(TEditMask, SplitsMaskSaveFlagAndBlank)
{
    for (const auto& c : kParses) {
        TEditMask m(c.mask);
        EXPECT_EQ(m.EmptyEditText(), c.emptyEditText) << c.mask;
        // Length counts positions, not mask characters: the mask part 99\;\9 has six characters
        // but four positions, because an escape adds none of its own.
        EXPECT_EQ(m.Length(), std::string_view(c.emptyEditText).size()) << c.mask;
        EXPECT_EQ(m.SaveLiterals(), c.saveLiterals) << c.mask;
        EXPECT_EQ(m.BlankChar(), c.blank) << c.mask;
        EXPECT_FALSE(m.Empty()) << c.mask;
    }
    EXPECT_TRUE(TEditMask("").Empty());
    // An empty first field makes the whole mask empty, even with the other two fields given.
    EXPECT_TRUE(TEditMask(";0;_").Empty());
}

TEST(TEditMask, BadMaskNamesTheMaskAndTheFault)
{
    const struct {
        const char* mask;
        const char* fault;
    } bad[] = {
        {"99;2;_", "'2' is not 0 or 1"},          {"99;x", "'x' is not 0 or 1"},
        {"99;99;1;_", "'99' is not 0 or 1"}, // an unescaped ';' inside the mask
        {"99;1;__", "'__' is not one character"}, {"99\\", "ends in an escape"},
    };
    for (const auto& c : bad) {
        try {
            TEditMask m(c.mask);
            // Reached only if the constructor throws nothing. The failure is not fatal, so the
            // remaining rows still run.
            ADD_FAILURE() << "no error for " << c.mask;
        } catch (const EConvertError& e) {
            // The message has to quote the whole mask string, not just the field at fault, so that
            // it can be traced to the control that holds it.
            EXPECT_NE(e.Message().find("'" + std::string(c.mask) + "'"), std::string::npos) << e.Message();
            EXPECT_NE(e.Message().find(c.fault), std::string::npos) << e.Message();
        }
    }
}

TEST(TEditMask, EditTextOfTheWrongLengthIsAnError)
{
    // kDate has ten positions. Five characters are too few and eleven too many; both throw instead
    // of being padded or cut.
    TEditMask m(kDate);
    EXPECT_THROW(m.TextFromEditText("01/02"), EConvertError);
    EXPECT_THROW(m.Complete("01/02/20245"), EConvertError);
    // Zero is a valid maximum length and is used below where the table sets no limit; a negative
    // one is refused at construction.
    EXPECT_THROW(TMaskEditState("", -1), EInvalidOperation);
}

// admitted and refused are sets of single characters, tried one at a time, so their order means
// nothing.
struct AcceptCase {
    const char* mask;
    const char* admitted;
    const char* refused;
};
// The last position of each mask is the one tested.
const AcceptCase kAccepts[] = {
    {"L", "aZ\xE7\xC7", "5 -_"}, {"l", "aZ", "5 "},  {"A", "aZ09", " -"}, {"a", "aZ09", " -"},
    {"C", "aZ9 -_/", "\t\x7F"},  {"c", "a9 ", "\n"}, {"0", "09", "a +-"}, {"9", "09", "a +-"},
    {"#", "09+-", "a "},         {"9-", "-", "9"}, // a literal position admits its literal only
};

TEST(TEditMask, EachMaskCharacterAdmitsItsClass)
{
    for (const auto& c : kAccepts) {
        TEditMask m(c.mask);
        // For "9-" this is position 1, the literal; the other masks have a single position.
        const size_t pos = m.Length() - 1;
        for (const char* p = c.admitted; *p; ++p) {
            // Accepts takes the character by reference and may change its case, so it is given a
            // copy and the table's text stays as it is.
            char ch = *p;
            EXPECT_TRUE(m.Accepts(pos, ch)) << c.mask << " '" << *p << "'";
        }
        for (const char* p = c.refused; *p; ++p) {
            char ch = *p;
            EXPECT_FALSE(m.Accepts(pos, ch)) << c.mask << " '" << *p << "'";
        }
    }
    char ch = '1';
    // Position 1 of a one-position mask is the first index out of range; the answer is false, not
    // an exception.
    EXPECT_FALSE(TEditMask("9").Accepts(1, ch)) << "past the end";
}

TEST(TEditMask, CaseDirectivesConvertLettersTheyCover)
{
    // Positions 0 and 1 are upper case, 2 and 3 lower case, 4 and 5 unchanged after "<>", 6 is the
    // literal '>' and 7 a letter again. If the escaped '>' acted as a directive, the 'c' at 7
    // would come back as 'C'.
    TEditMask m(">ll<ll<>ll\\>l");
    const struct {
        size_t pos;
        // 0xFF becomes 0x9F, not 0xDF, so the ASCII rule of subtracting 0x20 is not enough here.
        // 0xDF has no upper case in a single byte and stays as it is.
        char typed, stored;
    } cases[] = {
        {0, 'a', 'A'}, {1, '\xE7', '\xC7'}, {1, '\xFF', '\x9F'}, {1, '\xDF', '\xDF'}, // 1252 letters too
        {2, 'A', 'a'}, {3, '\xC9', '\xE9'}, {4, 'a', 'a'},       {5, 'B', 'B'},
        {7, 'c', 'c'}, // an escaped '>' is a literal, not a directive
    };
    for (const auto& c : cases) {
        char ch = c.typed;
        ASSERT_TRUE(m.Accepts(c.pos, ch)) << c.pos;
        EXPECT_EQ(ch, c.stored) << c.pos;
    }
}

struct LayCase {
    const char* mask;
    const char* value;
    const char* editText;
};
// The value is walked along the positions: "01022024" fills 01, gets a '/', fills 02, gets a '/',
// then fills 2024. With '!' the walk starts at the last position, so the nine characters of
// "1/02/2024" run out before position 0, which stays blank. Without '!', as in kCpf, "123" fills
// from the left.
const LayCase kLays[] = {
    {kBranch, "ab", "AB  "},
    {kBranch, "1a2B", "1A2B"},
    {kBranch, "abcde", "ABCD"}, // left over: dropped
    {kBranch, "a-b", "AB  "},   // not admitted: skipped
    {kDate, "01/02/2024", "01/02/2024"},
    {kDate, "  /  /    ", "__/__/____"},
    {kDate, "01022024", "01/02/2024"},   // literals missing from the value are put in
    {kDate, "01-02-2024", "01/02/2024"}, // wrong separators are skipped
    {kDate, "1/02/2024", "_1/02/2024"},  // '!': laid in from the end
    {kCpf, "12345678909", "123.456.789-09"},
    {kCpf, "123.456.789-09", "123.456.789-09"}, // a formatted value keeps its place
    {kCpf, "123", "123.___.___-__"},
    {kCpf, "", "___.___.___-__"},
    {kCnpj, "12345678000195", "12.345.678/0001-95"},
    {"", "abc", "abc"},
    {"", "", ""},
};

// The free function needs only the mask string and the value, with no edit state. An empty mask
// gives the value back unchanged.
TEST(FormatMaskText, LaysTheValueIntoTheMask)
{
    for (const auto& c : kLays)
        EXPECT_EQ(FormatMaskText(c.mask, c.value), c.editText) << c.mask << " <- '" << c.value << "'";
}

struct TextCase {
    const char* mask;
    const char* editText;
    const char* text;
};
// Each row holds both ways: edit text -> text -> the same edit text.
const TextCase kTexts[] = {
    {kBranch, "12  ", "12"},
    {kBranch, "    ", ""},
    {kBranch, "1 2 ", "1 2"}, // inner unfilled positions stay as blanks
    {kDate, "__/__/____", "  /  /    "},
    {kDate, "01/02/2024", "01/02/2024"},
    {kDate, "0_/__/____", "0 /  /    "},
    {kCpf, "123.456.789-09", "12345678909"},
    {kCpf, "123.___.___-__", "123"},
    {kCpf, "1_3.___.___-__", "1 3"},
    {kCnpj, "12.345.678/0001-95", "12345678000195"},
    {"!9999;0;_", "__12", "12"},   // '!' trims leading unfilled positions
    {"!9999;0;_", "12__", "12  "}, // ... and keeps trailing ones
    {"", "abc", "abc"},
};

TEST(TEditMask, TextFromEditTextAndBack)
{
    // With save flag 0 the text drops the literals and the unfilled positions at its open end;
    // with 1 it keeps each position, and an unfilled one becomes a space, whatever the blank is.
    for (const auto& c : kTexts) {
        TEditMask m(c.mask);
        EXPECT_EQ(m.TextFromEditText(c.editText), c.text) << c.mask << " '" << c.editText << "'";
        // The way back explains why a '!' mask keeps trailing unfilled positions: "12" is laid in
        // from the end and gives "__12", so "12__" has to be stored as "12" and two spaces to come
        // back the same.
        EXPECT_EQ(m.EditTextFromText(c.text), c.editText) << c.mask << " '" << c.text << "'";
    }
}

// An unfilled position counts against the text only where the mask requires a character: '0' and
// 'L' do, '9' and 'l' do not. So "a-_" is complete for "L-l" and "_-a" is not.
TEST(TEditMask, CompleteWhenEveryRequiredPositionIsFilled)
{
    // "AC" leaves the blank field out, so its blank is '_' and the space in "1 " counts as a typed
    // character, not as an unfilled position.
    const struct {
        const char* mask;
        const char* editText;
        bool complete;
    } cases[] = {
        {kDate, "__/__/____", true}, // nothing required
        {"00/00;1;_", "12/34", true},
        {"00/00;1;_", "12/3_", false},
        {"L-l", "a-_", true},
        {"L-l", "_-a", false},
        {"AC", "1 ", true}, // a typed blank fills a 'C'
        {"", "", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TEditMask(c.mask).Complete(c.editText), c.complete) << c.mask << " '" << c.editText << "'";
}

// Keys: printable characters are typed; \010 Backspace, \177 Delete, \001 Home, \002 Left.
void press(TMaskEditState& s, std::string_view keys)
{
    // The results of the key calls are dropped on purpose: refused keys are part of the sequences,
    // and typing goes on after them.
    for (char k : keys) {
        switch (k) {
        case '\010': s.Backspace(); break;
        case '\177': s.Delete(); break;
        case '\001': s.SetCursor(0); break;
        // The cursor is unsigned, so subtracting one at 0 would wrap round to a huge position.
        case '\002': s.SetCursor(s.Cursor() > 0 ? s.Cursor() - 1 : 0); break;
        default: s.TypeChar(k); break;
        }
    }
}

struct TypingCase {
    const char* mask;
    int maxLength;
    // An octal escape takes at most three digits, so "\0109" is Backspace followed by '9', and
    // "\0027" is Left followed by '7'.
    const char* keys;
    const char* editText;
    const char* text;
    size_t cursor;
};
// The cursor steps past a literal as soon as the position before it is filled: after "01" in kDate
// it is at 3. Left puts it on the '/' at 2, and '7' then goes to 3, leaving the cursor at 4. After
// "012", the first Backspace clears 3, and the second passes the literal and clears 1. Delete
// under a mask blanks a position without moving the others, so "ABC" becomes " BC"; without a mask
// the rest closes up.
const TypingCase kTyping[] = {
    {kBranch, 4, "", "    ", "", 0},
    {kBranch, 4, "ab1c", "AB1C", "AB1C", 4},  // lower case turned upper
    {kBranch, 4, "abcde", "ABCD", "ABCD", 4}, // no fifth character
    {kBranch, 4, "a-b", "AB  ", "AB", 2},     // '-' refused
    {kBranch, 4, "a b", "A B ", "A B", 3},    // a blank leaves an optional position unfilled
    {kBranch, 4, "ab\010", "A   ", "A", 1},
    {kBranch, 4, "abc\001\177", " BC ", " BC", 0},
    {kDate, 0, "", "__/__/____", "  /  /    ", 0}, // the untouched date field
    {kDate, 0, "01022024", "01/02/2024", "01/02/2024", 10},
    {kDate, 0, "01/02/2024", "01/02/2024", "01/02/2024", 10},
    {kDate, 0, "0a1", "01/__/____", "01/  /    ", 3},       // a letter refused by '9'
    {kDate, 0, "01\002/02", "01/02/____", "01/02/    ", 6}, // '/' typed over the literal steps past it
    {kDate, 0, "012\010", "01/__/____", "01/  /    ", 3},
    {kDate, 0, "012\010\010", "0_/__/____", "0 /  /    ", 1}, // backspace over the literal
    {kDate, 0, "01\010\0109", "9_/__/____", "9 /  /    ", 1},
    {kDate, 0, "01022024\001\177", "_1/02/2024", " 1/02/2024", 0},
    {kDate, 0, "01\0027", "01/7_/____", "01/7 /    ", 4}, // a digit on a literal goes past it
    {kCpf, 0, "12345678909", "123.456.789-09", "12345678909", 14},
    {kCpf, 0, "123", "123.___.___-__", "123", 4},
    {kCnpj, 0, "12345678000195", "12.345.678/0001-95", "12345678000195", 18},
    {"", 0, "abc", "abc", "abc", 3},
    {"", 0, "abc\002\002X", "aXbc", "aXbc", 2}, // unmasked: inserted at the cursor
    {"", 0, "abc\001\177\010", "bc", "bc", 0},
    {"", 3, "abcd", "abc", "abc", 3},
};

TEST(TMaskEditState, TypingSequences)
{
    for (const auto& c : kTyping) {
        SCOPED_TRACE(::testing::Message() << c.mask << " keys '" << c.keys << "'");
        TMaskEditState s(c.mask, c.maxLength);
        press(s, c.keys);
        EXPECT_EQ(s.EditText(), c.editText);
        EXPECT_EQ(s.Text(), c.text);
        EXPECT_EQ(s.Cursor(), c.cursor);
    }
}

TEST(TMaskEditState, RefusedKeyChangesNothing)
{
    // After "01" the cursor is already at 3, beyond the first '/', so a typed '/' meets a digit
    // position and is refused. That refusal is also what lets a date be typed with or without its
    // separators.
    const struct {
        const char* mask;
        int maxLength;
        const char* before;
        char key;
    } cases[] = {
        {kBranch, 4, "abcd", 'e'}, {kDate, 0, "0", 'a'},
        {kDate, 0, "01", '/'},     {"0", 0, "", ' '}, // a blank cannot leave a required position unfilled
        {"", 2, "ab", 'c'},        {"", 0, "", '\t'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mask << " after '" << c.before << "'");
        TMaskEditState s(c.mask, c.maxLength);
        press(s, c.before);
        // Copied before the key is sent, so that the checks compare the old state with the new
        // one.
        const AnsiString editText = s.EditText();
        const size_t cursor = s.Cursor();
        EXPECT_FALSE(s.TypeChar(c.key));
        EXPECT_EQ(s.EditText(), editText);
        EXPECT_EQ(s.Cursor(), cursor);
    }
}

TEST(TMaskEditState, KeysReportWhetherTheTextChanged)
{
    TMaskEditState s(kDate);
    EXPECT_TRUE(s.TypeChar('0'));
    EXPECT_TRUE(s.Backspace());
    EXPECT_FALSE(s.Backspace()) << "no position before the cursor";
    EXPECT_EQ(s.EditText(), "__/__/____");
    EXPECT_FALSE(s.Delete()) << "deleting an unfilled position";
    s.SetText("01/02/2024");
    // Puts the cursor on the literal at index 2. The next two keys return false and yet move it to
    // 3 and then 4, so false must not be read as a refused key.
    s.SetCursor(2);
    EXPECT_FALSE(s.TypeChar('/')) << "stepping over a literal changes no text";
    EXPECT_EQ(s.Cursor(), 3u);
    EXPECT_FALSE(s.TypeChar('0')) << "the same digit over itself";
    EXPECT_EQ(s.Cursor(), 4u);
}

TEST(TMaskEditState, SetTextLaysTheTextInAndPutsTheCursorAfterIt)
{
    const struct {
        const char* mask;
        const char* text;
        const char* editText;
        // The cursor goes after the last filled position and a literal right behind it: "123"
        // fills 0 to 2, the '.' is at 3, so the cursor is 4. A value of blanks and literals alone
        // leaves it at 0.
        size_t cursor;
    } cases[] = {
        {kBranch, "ab", "AB  ", 2},
        {kBranch, "", "    ", 0},
        {kDate, "01/02/2024", "01/02/2024", 10},
        {kDate, "  /  /    ", "__/__/____", 0},
        {kCpf, "123", "123.___.___-__", 4},
        {"", "abc", "abc", 3},
    };
    for (const auto& c : cases) {
        TMaskEditState s(c.mask, 0);
        // Gives the state old content and a cursor beyond 0, so SetText has to replace both.
        press(s, "9");
        s.SetText(c.text);
        EXPECT_EQ(s.EditText(), c.editText) << c.mask << " '" << c.text << "'";
        EXPECT_EQ(s.Cursor(), c.cursor) << c.mask << " '" << c.text << "'";
    }
}

TEST(TMaskEditState, ClearGoesBackToTheEmptyEditText)
{
    for (const char* mask : {kBranch, kDate, kCpf, ""}) {
        TMaskEditState s(mask);
        // The digit masks refuse the letters and keep 12, while kBranch stores 12AB, so there is
        // something to clear.
        press(s, "12ab");
        s.Clear();
        // Compared with a newly parsed mask, so the expected text follows each mask's own blank
        // and literals.
        EXPECT_EQ(s.EditText(), TEditMask(mask).EmptyEditText()) << mask;
        EXPECT_EQ(s.Cursor(), 0u) << mask;
    }
}

} // namespace
