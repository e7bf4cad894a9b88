/*
 * Turns the text of a form description into a tree of objects, properties and values by recursive
 * descent. The lexer cuts tokens on demand, decoding strings, numbers and binary data on the way;
 * the parser looks ahead by at most one token and picks a rule by what it finds. Both report
 * errors through Fail, which throws with the file name and line, so a parse returns a whole tree
 * or nothing. Tokens view the source text rather than copy it, so the text must stay alive until
 * parsing returns.
 */
#include "FormParser.h"

#include "Exceptions.h"

#include <charconv>

namespace {

// Deep enough for any real form, shallow enough that hostile input cannot exhaust the stack.
constexpr int kMaxNesting = 200;

// For 'a''b', Text keeps the quotes as written while Value.String holds a'b. A default token is an
// End token, which scan relies on when the input runs out.
struct Token {
    enum class Kind { End, Ident, Value, Symbol };
    Kind TokenKind = Kind::End;
    int Line = 1;
    std::string_view Text; // as written
    FormValue Value;       // a string, number or binary value, decoded
};

// A byte as the message shows it: printable ASCII quoted, anything else as a #nnn escape.
AnsiString showChar(char c)
{
    // Taken as unsigned, so a byte of E4 hex shows as #228 and not as a negative number. A space
    // falls outside the quoted range and shows as #32.
    const auto byte = static_cast<unsigned char>(c);
    if (byte > ' ' && byte < 127)
        return AnsiString{'\'', c, '\''};
    AnsiString escape = "#";
    escape += IntToStr(byte);
    return escape;
}

class Lexer {
public:
    Lexer(std::string_view text, std::string_view fileName) : text_(text), fileName_(fileName) {}

    // Checks in both classes rely on this not returning: the code after a failed check runs as if
    // the condition had held.
    [[noreturn]] void Fail(int line, std::string_view what) const
    {
        throw EReadError(AnsiString(fileName_) + ", line " + IntToStr(line) + ": " + AnsiString(what));
    }

    // Scans at most once per token. The reference is to the single lookahead slot, so use it
    // before calling Next, which moves the token out.
    const Token& Peek()
    {
        if (!hasPeeked_) {
            peeked_ = scan();
            hasPeeked_ = true;
        }
        return peeked_;
    }

    Token Next()
    {
        Peek();
        hasPeeked_ = false;
        return std::move(peeked_);
    }

private:
    static bool isIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static bool isIdentChar(char c) { return isIdentStart(c) || isDigit(c); }
    static bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    static int hexDigit(char c)
    {
        if (isDigit(c))
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    }

    // Past the end this yields '\0', which no character class here accepts, so lookahead needs no
    // bounds checks of its own.
    char at(size_t i) const { return i < text_.size() ? text_[i] : '\0'; }

    Token scan()
    {
        while (pos_ < text_.size() && isSpace(text_[pos_]))
            if (text_[pos_++] == '\n')
                ++line_;
        Token t;
        t.Line = pos_ < text_.size() ? line_ : lastTokenLine_;
        lastTokenLine_ = t.Line;
        if (pos_ >= text_.size())
            return t;
        const size_t start = pos_;
        const char c = text_[pos_];
        if (isIdentStart(c)) {
            t.TokenKind = Token::Kind::Ident;
            // Dots join name parts ("Font.Style", "dtmDBGeral.adcGeral"), never end a name.
            while (isIdentChar(at(pos_)) || (at(pos_) == '.' && isIdentStart(at(pos_ + 1))))
                ++pos_;
        } else if (c == '\'' || c == '#') {
            t.TokenKind = Token::Kind::Value;
            t.Value.ValueKind = FormValue::Kind::String;
            scanString(t.Value.String);
        } else if (isDigit(c) || c == '$' ||
                   ((c == '-' || c == '+') && (isDigit(at(pos_ + 1)) || at(pos_ + 1) == '$'))) {
            // A sign belongs to the number only if a digit or '$' follows at once. A lone '+'
            // falls through to the symbols, where it joins strings.
            t.TokenKind = Token::Kind::Value;
            scanNumber(t.Value);
        } else if (c == '{') {
            t.TokenKind = Token::Kind::Value;
            t.Value.ValueKind = FormValue::Kind::Binary;
            scanBinary(t.Value.Binary);
        } else if (std::string_view("=:[](),<>+").find(c) != std::string_view::npos) {
            t.TokenKind = Token::Kind::Symbol;
            ++pos_;
        } else {
            Fail(line_, "unknown token " + showChar(c));
        }
        t.Text = text_.substr(start, pos_ - start);
        // A binary value can span several lines; its token keeps the line where it began.
        t.Value.Line = t.Line;
        return t;
    }

    // Quoted pieces and #nnn escapes that touch each other make one string.
    void scanString(AnsiString& bytes)
    {
        // 'It''s'#13#10 yields It's followed by the bytes 13 and 10: a doubled quote stands for
        // one, and the loop goes on while another quote or '#' follows with no space between.
        while (pos_ < text_.size() && (text_[pos_] == '\'' || text_[pos_] == '#')) {
            if (text_[pos_] == '#') {
                const size_t digits = ++pos_;
                int code = 0;
                while (isDigit(at(pos_))) {
                    // Growth stops once code passes 255, so a long run of digits cannot overflow
                    // int, yet it is consumed whole for the message. For #300, code goes 3, 30,
                    // 300 and the range check below fails.
                    if (code <= 255)
                        code = code * 10 + (text_[pos_] - '0');
                    ++pos_;
                }
                if (pos_ == digits)
                    Fail(line_, "expected a decimal byte code after '#'");
                if (code > 255)
                    Fail(line_, "byte escape #" + AnsiString(text_.substr(digits, pos_ - digits)) + " out of range");
                bytes += static_cast<char>(code);
                continue;
            }
            ++pos_;
            for (;;) {
                // Stopping at a line break reports a forgotten quote on its own line instead of
                // swallowing the lines after it.
                if (pos_ >= text_.size() || text_[pos_] == '\n' || text_[pos_] == '\r')
                    Fail(line_, "unterminated string");
                const char c = text_[pos_++];
                if (c != '\'') {
                    bytes += c;
                } else if (at(pos_) == '\'') {
                    bytes += '\'';
                    ++pos_;
                } else {
                    break;
                }
            }
        }
    }

    void scanNumber(FormValue& value)
    {
        const size_t start = pos_;
        const bool negative = text_[pos_] == '-';
        if (text_[pos_] == '-' || text_[pos_] == '+')
            ++pos_;
        value.ValueKind = FormValue::Kind::Integer;
        if (at(pos_) == '$') {
            const size_t digits = ++pos_;
            unsigned long long hex = 0;
            while (hexDigit(at(pos_)) >= 0)
                hex = hex * 16 + static_cast<unsigned>(hexDigit(text_[pos_++]));
            if (pos_ == digits)
                Fail(line_, "expected hex digits after '$'");
            // Sixteen digits fill 64 bits, so $FFFFFFFFFFFFFFFF becomes -1. Longer runs may have
            // wrapped by now, which unsigned arithmetic allows, and are refused by digit count,
            // leading zeros included.
            if (pos_ - digits > 16)
                Fail(line_, "integer " + AnsiString(text_.substr(start, pos_ - start)) + " out of range");
            // Negated while still unsigned, where it wraps instead of overflowing: -$10 gives -16.
            value.Integer = static_cast<long long>(negative ? 0 - hex : hex);
            return;
        }
        while (isDigit(at(pos_)))
            ++pos_;
        // A '.' counts only with a digit after it, and an exponent only with a digit after its
        // optional sign. So 1.5E-3 is one float, 2E3 is a float without a point, and 12E is the
        // integer 12 followed by an identifier.
        if (at(pos_) == '.' && isDigit(at(pos_ + 1))) {
            value.ValueKind = FormValue::Kind::Float;
            for (++pos_; isDigit(at(pos_));)
                ++pos_;
        }
        if ((at(pos_) == 'E' || at(pos_) == 'e') &&
            (isDigit(at(pos_ + 1)) || ((at(pos_ + 1) == '-' || at(pos_ + 1) == '+') && isDigit(at(pos_ + 2))))) {
            value.ValueKind = FormValue::Kind::Float;
            for (pos_ += 2; isDigit(at(pos_));)
                ++pos_;
        }
        // from_chars takes a '-' but not a '+'.
        const size_t first = text_[start] == '+' ? start + 1 : start;
        const char* begin = text_.data() + first;
        const char* end = text_.data() + pos_;
        // The kind found above picks the overload, so an integer too large for long long fails
        // here instead of turning into a float.
        const auto result = value.ValueKind == FormValue::Kind::Float ? std::from_chars(begin, end, value.Float)
                                                                      : std::from_chars(begin, end, value.Integer);
        if (result.ec != std::errc() || result.ptr != end)
            Fail(line_, "number " + AnsiString(text_.substr(start, pos_ - start)) + " out of range");
    }

    void scanBinary(std::string& bytes)
    {
        // line_ moves on through the data, so the opening line is kept for errors that concern the
        // value as a whole.
        const int startLine = line_;
        // -1 means no half byte is waiting. Digits pair up across whitespace: for "4 1", high
        // becomes 4 and the next digit completes the byte 4 * 16 + 1 = 65.
        int high = -1;
        for (++pos_;; ++pos_) {
            if (pos_ >= text_.size())
                Fail(startLine, "unterminated binary value");
            const char c = text_[pos_];
            if (c == '}')
                break;
            if (isSpace(c)) {
                if (c == '\n')
                    ++line_;
                continue;
            }
            const int digit = hexDigit(c);
            if (digit < 0)
                Fail(line_, "invalid character " + showChar(c) + " in binary value");
            if (high < 0) {
                high = digit;
            } else {
                bytes += static_cast<char>(high * 16 + digit);
                high = -1;
            }
        }
        ++pos_;
        if (high >= 0)
            Fail(startLine, "odd number of hex digits in binary value");
    }

    std::string_view text_;
    std::string_view fileName_;
    size_t pos_ = 0;
    int line_ = 1;
    int lastTokenLine_ = 1; // end of file reports the line of the last token, not a trailing blank line
    Token peeked_;
    bool hasPeeked_ = false;
};

class Parser {
public:
    Parser(std::string_view text, std::string_view fileName) : lexer_(text, fileName) {}

    FormObject ParseTop()
    {
        FormObject top = parseObject(lexer_.Next());
        // Peek skips whitespace, so blank lines after the final 'end' are accepted while any other
        // text is an error.
        const Token& after = lexer_.Peek();
        if (after.TokenKind != Token::Kind::End)
            lexer_.Fail(after.Line, "unexpected text after the final 'end': " + describe(after));
        return top;
    }

private:
    static bool isIdent(const Token& t, std::string_view word)
    {
        return t.TokenKind == Token::Kind::Ident && SameText(t.Text, word);
    }
    static bool isSymbol(const Token& t, char symbol)
    {
        return t.TokenKind == Token::Kind::Symbol && t.Text[0] == symbol;
    }
    static bool isString(const Token& t)
    {
        return t.TokenKind == Token::Kind::Value && t.Value.ValueKind == FormValue::Kind::String;
    }
    static bool isObjectKeyword(const Token& t)
    {
        return isIdent(t, "object") || isIdent(t, "inherited") || isIdent(t, "inline");
    }
    static bool isSimpleName(const Token& t)
    {
        return t.TokenKind == Token::Kind::Ident && t.Text.find('.') == std::string_view::npos;
    }
    static AnsiString describe(const Token& t)
    {
        // Strings and binary values are named by kind, since their source text could fill the
        // message; other tokens are quoted as written.
        if (t.TokenKind == Token::Kind::End)
            return "end of file";
        if (isString(t))
            return "a string";
        if (t.TokenKind == Token::Kind::Value && t.Value.ValueKind == FormValue::Kind::Binary)
            return "a binary value";
        return "'" + AnsiString(t.Text) + "'";
    }

    // Every nested object, list, set or collection passes through here.
    void enter(int line)
    {
        // The top object is level 1, so level 200 passes and 201 fails. Callers lower depth_ only
        // on normal return; after a failure the parser is not used again.
        if (++depth_ > kMaxNesting)
            lexer_.Fail(line, "nesting deeper than " + IntToStr(kMaxNesting) + " levels");
    }

    FormObject parseObject(const Token& keyword)
    {
        if (!isObjectKeyword(keyword))
            lexer_.Fail(keyword.Line, "expected 'object', 'inherited' or 'inline', found " + describe(keyword));
        enter(keyword.Line);
        FormObject object;
        object.Line = keyword.Line;
        object.ObjectKind = isIdent(keyword, "object")      ? FormObject::Kind::Object
                            : isIdent(keyword, "inherited") ? FormObject::Kind::Inherited
                                                            : FormObject::Kind::Inline;
        // Both parts are required, on the keyword's line, so "object a:" takes no property as its class.
        const Token name = lexer_.Next();
        // The ':' is read only after a valid name; otherwise className stays an End token and the
        // check below fails. With "object a:" and "Caption = 'x'" on the next line, Caption is a
        // simple name, but its line differs, so it is refused.
        const bool named = isSimpleName(name) && isSymbol(lexer_.Next(), ':');
        const Token className = named ? lexer_.Next() : Token();
        if (!named || !isSimpleName(className) || className.Line != keyword.Line)
            lexer_.Fail(keyword.Line, "expected 'Name: ClassName' after '" + AnsiString(keyword.Text) + "'");
        object.Name = AnsiString(name.Text);
        object.ClassName = AnsiString(className.Text);
        // Runs until this object's own 'end'; a child consumes its 'end' inside the recursive
        // call.
        for (;;) {
            Token t = lexer_.Next();
            if (t.TokenKind == Token::Kind::End)
                lexer_.Fail(t.Line, "missing 'end' for object '" + object.Name + "'");
            if (t.TokenKind != Token::Kind::Ident)
                lexer_.Fail(t.Line, "expected a property, an object or 'end' in object '" + object.Name + "', found " +
                                        describe(t));
            if (isIdent(t, "end"))
                break;
            // A keyword followed by '=' is a property that happens to share its name.
            if (isObjectKeyword(t) && !isSymbol(lexer_.Peek(), '='))
                object.Children.push_back(parseObject(t));
            else
                object.Properties.push_back(parseProperty(t));
        }
        --depth_;
        return object;
    }

    FormProperty parseProperty(const Token& name)
    {
        FormProperty property;
        property.Name = AnsiString(name.Text);
        property.Line = name.Line;
        const Token equals = lexer_.Next();
        if (!isSymbol(equals, '='))
            lexer_.Fail(equals.Line, "expected '=' after property name '" + property.Name + "'");
        property.Value = parseValue(lexer_.Next(), property.Name);
        return property;
    }

    FormValue parseValue(Token t, const AnsiString& propertyName)
    {
        if (t.TokenKind == Token::Kind::Value) {
            FormValue value = std::move(t.Value);
            // 'ab' + 'cd' becomes abcd and keeps the line of its first piece, even when the pieces
            // stand on separate lines. Peek leaves any token other than '+' for the caller.
            while (value.ValueKind == FormValue::Kind::String && isSymbol(lexer_.Peek(), '+')) {
                lexer_.Next();
                const Token piece = lexer_.Next();
                if (!isString(piece))
                    lexer_.Fail(piece.Line, "expected a string after '+', found " + describe(piece));
                value.String += piece.Value.String;
            }
            return value;
        }
        FormValue value;
        value.Line = t.Line;
        // 'end' is no value: "Caption =" with the value forgotten is reported here, not at the end of the
        // file.
        if (t.TokenKind == Token::Kind::Ident && !isIdent(t, "end")) {
            value.ValueKind = FormValue::Kind::Ident;
            value.String = AnsiString(t.Text);
            return value;
        }
        // Plain values have returned by now, so only bracketed ones use up a nesting level.
        enter(t.Line);
        if (isSymbol(t, '['))
            parseSet(value);
        else if (isSymbol(t, '('))
            parseList(value, propertyName);
        else if (isSymbol(t, '<'))
            parseCollection(value);
        else
            lexer_.Fail(t.Line, "expected a value for property '" + propertyName + "', found " + describe(t));
        --depth_;
        return value;
    }

    void parseSet(FormValue& value)
    {
        value.ValueKind = FormValue::Kind::Set;
        // Only "[]" may lack an element: the loop below demands one after '[' and after each
        // comma, so "[a,]" fails. Elements keep their written order, duplicates included.
        if (isSymbol(lexer_.Peek(), ']')) {
            lexer_.Next();
            return;
        }
        for (;;) {
            const Token element = lexer_.Next();
            if (element.TokenKind != Token::Kind::Ident)
                lexer_.Fail(element.Line, "expected an identifier in set, found " + describe(element));
            value.Set.push_back(AnsiString(element.Text));
            const Token separator = lexer_.Next();
            if (isSymbol(separator, ']'))
                return;
            if (!isSymbol(separator, ','))
                lexer_.Fail(separator.Line, "expected ',' or ']' in set, found " + describe(separator));
        }
    }

    void parseList(FormValue& value, const AnsiString& propertyName)
    {
        value.ValueKind = FormValue::Kind::List;
        for (;;) {
            // Items follow one another without commas and may themselves be lists. Joined strings
            // count as one item, so ('a' + 'b' 'c') holds two.
            Token item = lexer_.Next();
            if (isSymbol(item, ')'))
                return;
            // Checked here so that the message names the missing ')'; parseValue would only say
            // that it expected a value.
            if (item.TokenKind == Token::Kind::End)
                lexer_.Fail(item.Line, "missing ')' for the list of property '" + propertyName + "'");
            value.List.push_back(parseValue(std::move(item), propertyName));
        }
    }

    void parseCollection(FormValue& value)
    {
        value.ValueKind = FormValue::Kind::Collection;
        for (;;) {
            const Token t = lexer_.Next();
            if (isSymbol(t, '>'))
                return;
            if (!isIdent(t, "item"))
                lexer_.Fail(t.Line, "expected 'item' or '>' in collection, found " + describe(t));
            // An item holds properties but no child objects; its 'end' closes the item and '>' the
            // collection. So <item A = 1 end item end> gives two items, the second without
            // properties.
            FormCollectionItem item;
            item.Line = t.Line;
            for (;;) {
                const Token name = lexer_.Next();
                if (name.TokenKind == Token::Kind::End)
                    lexer_.Fail(name.Line, "missing 'end' for collection item");
                if (isIdent(name, "end"))
                    break;
                if (name.TokenKind != Token::Kind::Ident)
                    lexer_.Fail(name.Line, "expected a property or 'end' in collection item, found " + describe(name));
                item.Properties.push_back(parseProperty(name));
            }
            value.Items.push_back(std::move(item));
        }
    }

    Lexer lexer_;
    int depth_ = 0;
};

} // namespace

FormObject ParseFormDescription(std::string_view text, std::string_view fileName)
{
    // The parser lives for this call alone, so line count, lookahead and depth start afresh each
    // time.
    return Parser(text, fileName).ParseTop();
}
