/*
 * Turns the text of a report definition into a TReportDefinition, or stops with an EReportError
 * that names file and line. The text is cut into numbered lines; sections() walks them from
 * heading to heading and hands each body to section(), which fills def_. What a section can show
 * by itself is checked while reading; references between sections wait for validate(), so a
 * [Totals] may precede its [Columns]. A heading read shares the walk but stores the [Report]
 * section alone. The functions at the end wrap a short-lived Parser or produce the text of a new
 * definition.
 */
#include "ReportDefinition.h"

#include "Params.h"

#include <charconv>

#include <algorithm>
#include <cstdlib>

namespace {

// Text is a view into the text being parsed, not a copy, so a line is valid only as long as that
// text. Number counts from 1 and is what error messages show.
struct TextLine {
    int Number;
    std::string_view Text;
};

std::vector<TextLine> splitLines(std::string_view text)
{
    std::vector<TextLine> lines;
    int number = 1;
    size_t start = 0;
    // The "<=" lets an empty text give one empty line, and a text ending in a line feed one more
    // empty line at its end. "a\r\nb" gives 1 "a" and 2 "b".
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string_view line = text.substr(start,
                                            end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back({number++, line});
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return lines;
}

// Plain ASCII ranges, so the result does not depend on the locale and accented letters are refused
// in names.
bool isNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '$'; }

bool isName(std::string_view s)
{
    return !s.empty() && isNameStart(s[0]) && std::all_of(s.begin(), s.end(), isNameChar);
}

// "[Name]" or "[Name Argument]": letters, digits, blanks, '_' and '.', starting with a letter.
bool sectionName(std::string_view line, AnsiString& name)
{
    AnsiString t = Trim(line);
    // name is written only on success. "[Group 2]" gives "Group 2", while "[2]" is ordinary text
    // because a letter or '_' must follow the bracket.
    if (t.size() < 3 || t.front() != '[' || t.back() != ']' || !isNameStart(t[1]))
        return false;
    for (size_t i = 1; i + 1 < t.size(); ++i)
        if (!isNameChar(t[i]) && t[i] != ' ' && t[i] != '.')
            return false;
    name = t.substr(1, t.size() - 2);
    return true;
}

// Blank lines count as comments too. Query bodies do not pass through this test, so a line
// starting with ';' or '#' stays part of the SQL.
bool isComment(std::string_view line)
{
    AnsiString t = Trim(line);
    return t.empty() || t[0] == ';' || t[0] == '#';
}

// Gives one field more than there are separators, so the result is never empty: "A | B |" becomes
// "A", "B" and "".
std::vector<AnsiString> splitFields(std::string_view line, char separator)
{
    std::vector<AnsiString> fields;
    size_t start = 0;
    while (true) {
        size_t bar = line.find(separator, start);
        fields.push_back(
            Trim(line.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start)));
        if (bar == std::string_view::npos)
            return fields;
        start = bar + 1;
    }
}

// Skips whatever cannot be part of a name before the word: "(SELECT x" gives "SELECT". The result
// is "" when there is no word, and it may start with a digit.
AnsiString firstWord(std::string_view s)
{
    size_t b = 0;
    while (b < s.size() && !isNameChar(s[b]))
        ++b;
    size_t e = b;
    while (e < s.size() && isNameChar(s[e]))
        ++e;
    return AnsiString(s.substr(b, e - b));
}

// State of a single parse. Parse moves def_ out and headings pile up in seen_, so a Parser serves
// one call of Parse or Heading.
class Parser {
public:
    Parser(std::string_view text, std::string_view fileName) : lines_(splitLines(text))
    {
        // Set before any parsing, because Fail puts the name into each message.
        def_.FileName = AnsiString(fileName);
    }

    TReportDefinition Parse()
    {
        sections();
        validate();
        return std::move(def_);
    }

    // Reads every section heading but only the [Report] section: what a listing needs.
    TReportHeading Heading()
    {
        headingOnly_ = true;
        sections();
        requireHeading();
        return {def_.Code, def_.Title};
    }

private:
    void sections()
    {
        size_t i = 0;
        // Before the first heading only blank and comment lines may stand. The loop condition also
        // stores that heading in section_.
        for (; i < lines_.size() && !sectionName(lines_[i].Text, section_); ++i)
            if (!isComment(lines_[i].Text))
                fail(lines_[i].Number, "text before the first section (a section starts with a line such as [Report])");
        while (i < lines_.size()) {
            sectionName(lines_[i].Text, section_);
            const int sectionLine = lines_[i].Number;
            size_t end = i + 1;
            // Looking ahead needs its own variable: writing the next heading into section_ would
            // replace the current one before section() has read it.
            AnsiString next;
            while (end < lines_.size() && !sectionName(lines_[end].Text, next))
                ++end;
            section(sectionLine, i + 1, end);
            i = end;
        }
    }

    [[noreturn]] void fail(int line, std::string_view what) const { def_.Fail(line, what); }

    void once(const AnsiString& name, int line)
    {
        // The whole heading is compared, ignoring case: [Query] and [Query IB] may both appear,
        // [Query] and [query] may not.
        for (const AnsiString& s : seen_)
            if (SameText(s, name))
                fail(line, "section [" + name + "] appears twice");
        seen_.push_back(name);
    }

    void section(int line, size_t begin, size_t end)
    {
        const AnsiString name = section_;
        const AnsiString kind = firstWord(name);
        // sectionName guarantees a name character in front, so kind is a true prefix and its
        // length marks where the argument starts: "Lookup CLIENTE IB" splits into "Lookup" and
        // "CLIENTE IB".
        const AnsiString argument = Trim(std::string_view(name).substr(kind.size()));
        // With one spelling per heading, the comparison in once() is reliable; "Query  IB" with
        // two blanks would otherwise pass as a section different from "Query IB".
        if (name.back() == ' ' || name.find("  ") != AnsiString::npos)
            fail(line, "section heading [" + name + "] has a blank too many; write [" + kind +
                           (argument.empty() ? AnsiString() : " " + argument) + "]");
        once(name, line);
        // Comes after the heading checks, so a listing still reports doubled headings but accepts
        // sections whose contents, or even kinds, are wrong.
        if (headingOnly_ && !SameText(kind, "Report"))
            return;
        if (SameText(kind, "Query")) {
            AnsiString* target = dialectText(line, argument, def_.Sql, def_.SqlIB, def_.SqlOracle, def_.SqlMSSQL);
            int first = 0;
            *target = sqlText(line, begin, end, first);
            // SqlLine follows the generic text; a dialect section leaves it alone.
            if (argument.empty())
                def_.SqlLine = first;
        } else if (SameText(kind, "Lookup")) {
            const AnsiString lookupName = firstWord(argument);
            const AnsiString dialect = Trim(std::string_view(argument).substr(lookupName.size()));
            if (!isName(lookupName))
                fail(line, "a lookup needs a name: [Lookup NAME]");
            TReportLookup* lookup = nullptr;
            // [Lookup X] and [Lookup X Oracle] are two sections but one lookup, so an entry made
            // by an earlier section is looked for first.
            for (TReportLookup& l : def_.Lookups)
                if (SameText(l.Name, lookupName))
                    lookup = &l;
            // A new entry starts with the heading's line and keeps it until a generic text
            // supplies its own first line. The pointer holds because nothing is added to Lookups
            // before the section is finished.
            if (!lookup)
                lookup = &def_.Lookups.emplace_back(TReportLookup{lookupName, "", "", "", "", line});
            AnsiString* target = dialectText(line, dialect, lookup->Sql, lookup->SqlIB, lookup->SqlOracle,
                                             lookup->SqlMSSQL);
            int first = 0;
            *target = sqlText(line, begin, end, first);
            if (dialect.empty())
                lookup->Line = first;
        } else if (SameText(kind, "Group")) {
            groupSection(line, argument, begin, end);
        } else if (!argument.empty()) {
            // The order of the branches matters: the kinds tested above may carry an argument,
            // those below may not. An unknown kind with an argument ends here as well.
            fail(line, "section [" + kind + "] takes no name");
        } else if (SameText(kind, "Report")) {
            // Kept until all keys are read, because Page may follow Orientation and would
            // otherwise undo the swap.
            AnsiString orientation;
            int orientationLine = line;
            keys(begin, end, {"Code", "Title", "Page", "Orientation"},
                 [&](const AnsiString& key, const AnsiString& value, int l) {
                     if (SameText(key, "Page"))
                         pageSize(value, l);
                     else if (SameText(key, "Orientation"))
                         orientation = value, orientationLine = l;
                     else
                         (SameText(key, "Code") ? def_.Code : def_.Title) = value;
                 });
            // Sides are swapped only when they do not fit yet: A4 in Landscape turns from 210 x
            // 297 to 297 x 210, while "420 x 297" stays. Without an orientation the size is used
            // as given.
            if (SameText(orientation, "Landscape")) {
                if (def_.PageWidth < def_.PageHeight)
                    std::swap(def_.PageWidth, def_.PageHeight);
            } else if (!orientation.empty() && !SameText(orientation, "Portrait")) {
                fail(orientationLine, "unknown orientation '" + orientation + "' (Portrait or Landscape)");
            } else if (SameText(orientation, "Portrait") && def_.PageWidth > def_.PageHeight) {
                std::swap(def_.PageWidth, def_.PageHeight);
            }
        } else if (SameText(kind, "Header")) {
            eachLine(begin, end, [this](const TextLine& l) { headerLine(l); });
        } else if (SameText(kind, "Columns")) {
            eachLine(begin, end, [this](const TextLine& l) { columnLine(l); });
        } else if (SameText(kind, "Totals")) {
            def_.Totals.Line = line;
            keys(begin, end, {"Fields", "Caption"}, [this](const AnsiString& key, const AnsiString& v, int l) {
                if (SameText(key, "Caption")) {
                    def_.Totals.Caption = v;
                    return;
                }
                // Moves from the heading to the Fields line, which is where validate() reports a
                // total without a number column. A comma too many gives an empty field, which is
                // refused as a name.
                def_.Totals.Line = l;
                for (const AnsiString& f : splitFields(v, ','))
                    if (!isName(f))
                        fail(l, "'" + f + "' is no column name");
                    else
                        def_.Totals.Fields.push_back(f);
            });
        } else if (SameText(kind, "List")) {
            listSection(line, begin, end);
        } else {
            fail(line, "unknown section [" + name + "] (Report, Query, Lookup, Header, Columns, Group, Totals, List)");
        }
    }

    void listSection(int line, size_t begin, size_t end)
    {
        TReportListFilter& list = def_.List;
        list.Line = list.ColumnLine = line;
        // Tells a missing All from "All =" with nothing after it; the empty value is allowed, so
        // testing list.All could not tell the two apart.
        bool all = false;
        keys(begin, end, {"Parameter", "Column", "All", "Longest", "LocalFrom"},
             [&](const AnsiString& key, const AnsiString& v, int l) {
                 if (SameText(key, "Parameter")) {
                     if (!isName(v))
                         fail(l, "'" + v + "' is no parameter name");
                     list.Parameter = v, list.Line = l;
                 } else if (SameText(key, "Column")) {
                     if (!isName(v))
                         fail(l, "'" + v + "' is no column name");
                     list.Column = v, list.ColumnLine = l;
                 } else if (SameText(key, "All")) {
                     list.All = v, all = true;
                 } else {
                     // The number must use up the whole value: "10x" stops early, "-5" does not
                     // parse as unsigned, an overflow sets ec, and 0 is refused separately.
                     size_t& target = SameText(key, "Longest") ? list.Longest : list.LocalFrom;
                     auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), target);
                     if (v.empty() || ec != std::errc() || end != v.data() + v.size() || target == 0)
                         fail(l, key + " '" + v + "' is no whole number above 0");
                 }
             });
        if (list.Parameter.empty() || list.Column.empty() || !all)
            fail(line, "[List] needs Parameter = <parameter>, Column = <column> and All = <the value for every row>");
    }

    // A named paper size, or "width x height" in millimetres, each from 50 to 2000.
    void pageSize(const AnsiString& value, int line)
    {
        static const struct {
            const char* Name;
            double Width, Height;
        } kSizes[] = {
            {"A3", 297, 420}, {"A4", 210, 297}, {"A5", 148, 210}, {"Letter", 215.9, 279.4}, {"Legal", 215.9, 355.6}};
        for (const auto& size : kSizes)
            if (SameText(value, size.Name)) {
                def_.PageWidth = size.Width, def_.PageHeight = size.Height;
                return;
            }
        // Lower case first, so "210 X 99 mm" is split as well, into "210" and "99 mm". Both halves
        // must parse before the page size is touched.
        const size_t x = LowerCase(value).find('x');
        double width = 0, height = 0;
        if (x != AnsiString::npos && millimetres(Trim(value.substr(0, x)), width) &&
            millimetres(Trim(value.substr(x + 1)), height)) {
            def_.PageWidth = width, def_.PageHeight = height;
            return;
        }
        fail(line, "unknown page size '" + value +
                       "' (A3, A4, A5, Letter, Legal, or width x height in millimetres from 50 to 2000)");
    }

    static bool millimetres(const AnsiString& text, double& out)
    {
        // The unit is optional on either side, and "mm" alone stays as it is and then fails as a
        // number.
        const AnsiString plain = text.size() > 2 && SameText(text.substr(text.size() - 2), "mm")
                                     ? TrimRight(text.substr(0, text.size() - 2))
                                     : text;
        auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), out);
        // from_chars ignores the locale, so the decimal sign is a point. The range test also
        // refuses "nan" and "inf", which parse as numbers.
        return !plain.empty() && ec == std::errc() && end == plain.data() + plain.size() && out >= 50 && out <= 2000;
    }

    // [Group] is the outer level; [Group 2], [Group 3] ... each group within the one before.
    void groupSection(int line, const AnsiString& argument, size_t begin, size_t end)
    {
        // With no group yet the argument must be empty; after one group it must be exactly "2",
        // after two "3". Groups are thus stored from the outermost inwards.
        const AnsiString expected = def_.Groups.empty() ? AnsiString() : IntToStr(def_.Groups.size() + 1);
        if (argument != expected)
            fail(line, expected.empty() ? "the first group is [Group], then [Group 2], [Group 3] ..."
                                        : "the next group is [Group " + expected + "]");
        TReportGroup g;
        g.Line = line;
        // The flags separate a key left out from one given empty: "Footer =" yields an empty
        // footer, no Footer key the standard total text.
        bool header = false, footer = false;
        keys(begin, end, {"Field", "Header", "Footer"}, [&](const AnsiString& key, const AnsiString& v, int l) {
            if (SameText(key, "Field"))
                g.Field = v;
            else if (SameText(key, "Header"))
                g.Header = parseTemplate(v, l), header = true;
            else
                g.Footer = parseTemplate(v, l), footer = true;
        });
        // Checked before the default header is built from Field; a bad name would otherwise be
        // reported as a faulty placeholder.
        if (!isName(g.Field))
            fail(line, "[" + section_ + "] needs Field = <column name>");
        if (!header)
            g.Header = parseTemplate("{" + g.Field + "}", line);
        if (!footer)
            g.Footer = parseTemplate(ReportTexts::GroupTotal(), line);
        def_.Groups.push_back(std::move(g));
    }

    // The text a section's dialect argument names: none the generic one, else IB, Oracle or MSSQL.
    AnsiString* dialectText(int line, const AnsiString& dialect, AnsiString& generic, AnsiString& ib,
                            AnsiString& oracle, AnsiString& mssql) const
    {
        // The four strings belong either to the query or to a lookup; the pointer returned is
        // where the caller stores the section's text.
        if (dialect.empty())
            return &generic;
        if (SameText(dialect, "IB"))
            return &ib;
        if (SameText(dialect, "Oracle"))
            return &oracle;
        if (SameText(dialect, "MSSQL"))
            return &mssql;
        fail(line, "unknown query dialect '" + dialect + "' (IB, Oracle or MSSQL)");
    }

    template <typename F> void eachLine(size_t begin, size_t end, F f)
    {
        for (size_t i = begin; i < end; ++i)
            if (!isComment(lines_[i].Text))
                f(lines_[i]);
    }

    template <typename F> void keys(size_t begin, size_t end, std::initializer_list<const char*> allowed, F f)
    {
        // Holds the spellings from allowed, not those of the file, so "title" and "Title" count as
        // the same key.
        std::vector<AnsiString> given;
        eachLine(begin, end, [&](const TextLine& l) {
            const size_t eq = l.Text.find('=');
            if (eq == std::string_view::npos)
                fail(l.Number, "'key = value' expected in [" + section_ + "]");
            // The key ends at the first '=', and the value is all that follows: "Title = A = B"
            // gives "A = B".
            const AnsiString key = Trim(l.Text.substr(0, eq));
            const char* known = nullptr;
            for (const char* a : allowed)
                if (SameText(key, a))
                    known = a;
            if (!known) {
                AnsiString list;
                for (const char* a : allowed)
                    list += (list.empty() ? "" : ", ") + AnsiString(a);
                fail(l.Number, "unknown key '" + key + "' in [" + section_ + "] (" + list + ")");
            }
            if (std::find(given.begin(), given.end(), known) != given.end())
                fail(l.Number, "key " + AnsiString(known) + " given twice");
            given.push_back(known);
            // The callback gets a key known to be in allowed, which is why callers can treat their
            // last else as the one key left over.
            f(AnsiString(known), Trim(l.Text.substr(eq + 1)), l.Number);
        });
    }

    AnsiString sqlText(int sectionLine, size_t begin, size_t end, int& firstLine)
    {
        // Blank lines go at both ends only. Those inside stay, so line n of the query is line
        // firstLine + n - 1 of the file.
        while (begin < end && Trim(lines_[begin].Text).empty())
            ++begin;
        while (end > begin && Trim(lines_[end - 1].Text).empty())
            --end;
        if (begin == end)
            fail(sectionLine, "section [" + section_ + "] holds no query");
        firstLine = lines_[begin].Number;
        AnsiString sql;
        for (size_t i = begin; i < end; ++i)
            sql += AnsiString(lines_[i].Text) + (i + 1 < end ? "\n" : "");
        checkSingleSelect(sql, firstLine);
        return sql;
    }

    // Only one statement, and a SELECT: a report reads, it never writes.
    void checkSingleSelect(const AnsiString& sql, int line) const
    {
        const AnsiString text = ParseParamMarkers(sql).Sql; // same quoting rules as the markers
        AnsiString code;                                    // the text without quotes and comments
        int statementEnd = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '\'' || c == '"') {
                // A doubled quote inside a literal reads as two literals side by side, with the
                // same effect. An unclosed quote runs to the end of the text. The blank left
                // behind keeps the words around the literal apart.
                size_t e = text.find(c, i + 1);
                i = e == AnsiString::npos ? text.size() : e;
                code += ' ';
            } else if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
                size_t e = text.find('\n', i);
                i = e == AnsiString::npos ? text.size() : e;
                code += '\n';
            } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
                size_t e = text.find("*/", i + 2);
                // e + 1 is the closing slash, and the loop's own step then moves past it.
                i = e == AnsiString::npos ? text.size() : e + 1;
                code += ' ';
            } else if (c == ';') {
                if (!statementEnd)
                    statementEnd = line + static_cast<int>(std::count(text.begin(), text.begin() + i, '\n'));
                code += ';';
            } else {
                code += c;
            }
        }
        // Quotes and comments are already blanked, so "SELECT 1; -- done" passes while "SELECT 1;
        // SELECT 2" fails.
        const size_t semicolon = code.find(';');
        if (semicolon != AnsiString::npos && !Trim(std::string_view(code).substr(semicolon + 1)).empty())
            fail(statementEnd, "a query holds one statement only (text after ';')");
        // Taken from the stripped text, so a comment in front does not hide the first word. WITH
        // is accepted because it opens a query with common table expressions.
        const AnsiString word = firstWord(code);
        if (!SameText(word, "SELECT") && !SameText(word, "WITH"))
            fail(line, "a report query must be a SELECT, not '" + word + "'");
    }

    TReportTemplate parseTemplate(std::string_view text, int line) const
    {
        TReportTemplate t;
        t.Line = line;
        // Collects plain text until a placeholder or the end. "Filial {CDFILIAL}: {{x" gives the
        // literal "Filial ", the name CDFILIAL and the literal ": {x". A '}' on its own is plain
        // text.
        AnsiString literal;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '{') {
                literal += text[i];
                continue;
            }
            if (i + 1 < text.size() && text[i + 1] == '{') {
                literal += '{';
                ++i;
                continue;
            }
            const size_t close = text.find('}', i);
            // A missing '}' gives an empty name, so the test below covers both an unclosed and a
            // malformed placeholder.
            const std::string_view name = close == std::string_view::npos ? "" : text.substr(i + 1, close - i - 1);
            if (!isName(name))
                fail(line, "'{' starts no {NAME} placeholder (write {{ for a '{')");
            if (!literal.empty())
                t.Pieces.push_back({false, literal});
            literal.clear();
            t.Pieces.push_back({true, AnsiString(name)});
            i = close;
        }
        if (!literal.empty())
            t.Pieces.push_back({false, literal});
        return t;
    }

    void headerLine(const TextLine& l)
    {
        std::vector<AnsiString> f = splitFields(l.Text, '|');
        if (f.size() < 2 || f.size() > 3)
            fail(l.Number, "'label | value' or 'label | value | NAME=value' expected");
        if (f[0].empty())
            fail(l.Number, "a header line needs a label");
        TReportHeaderLine h;
        h.Label = f[0];
        h.Value = parseTemplate(f[1], l.Number);
        h.Line = l.Number;
        if (f.size() == 3) {
            // Without '=' the whole field becomes WhenName and the check below stops before eq + 1
            // is used. "NAME=" is valid and compares with an empty value.
            const size_t eq = f[2].find('=');
            h.WhenName = Trim(f[2].substr(0, eq));
            if (eq == AnsiString::npos || !isName(h.WhenName))
                fail(l.Number, "condition 'NAME=value' expected, found '" + f[2] + "'");
            h.WhenValue = Trim(f[2].substr(eq + 1));
        }
        def_.Header.push_back(std::move(h));
    }

    void columnLine(const TextLine& l)
    {
        std::vector<AnsiString> f = splitFields(l.Text, '|');
        if (f.size() < 2 || f.size() > 5)
            fail(l.Number, "'field | title | width | align | format' expected");
        TReportColumn c;
        c.Field = f[0];
        c.Title = f[1];
        c.Line = l.Number;
        if (!isName(c.Field))
            fail(l.Number, "'" + c.Field + "' is no column name");
        for (const TReportColumn& other : def_.Columns)
            if (SameText(other.Field, c.Field))
                fail(l.Number, "column " + c.Field + " is listed twice");
        // The format is read before the alignment, since numbers default to the right; an
        // alignment given below overrides that. "VALOR | Valor | 25 | | 0.00" becomes a
        // right-aligned number with two decimals.
        if (f.size() > 4 && !f[4].empty())
            format(c, f[4], l.Number);
        c.Alignment = c.Format == TReportColumn::Number ? TReportText::Right : TReportText::Left;
        if (f.size() > 2 && !f[2].empty()) {
            char* end = nullptr;
            // *end catches text after the number, and the negated range test also refuses NaN, for
            // which a plain "<= 0 or > 1000" would be false.
            c.Width = std::strtod(f[2].c_str(), &end);
            if (*end != '\0' || !(c.Width > 0 && c.Width <= 1000))
                fail(l.Number, "width '" + f[2] + "' is no number of millimetres");
        }
        if (f.size() > 3 && !f[3].empty()) {
            if (SameText(f[3], "left"))
                c.Alignment = TReportText::Left;
            else if (SameText(f[3], "right"))
                c.Alignment = TReportText::Right;
            else if (SameText(f[3], "center"))
                c.Alignment = TReportText::Center;
            else
                fail(l.Number, "alignment '" + f[3] + "' is none of left, right, center");
        }
        def_.Columns.push_back(std::move(c));
    }

    void format(TReportColumn& c, const AnsiString& f, int line) const
    {
        if (SameText(f, "text"))
            c.Format = TReportColumn::Text;
        else if (SameText(f, "date"))
            c.Format = TReportColumn::Date;
        else if (SameText(f, "integer"))
            c.Format = TReportColumn::Number, c.Grouped = false;
        else if (f == "0" || (f.size() > 2 && f.compare(0, 2, "0.") == 0 &&
                              f.find_first_not_of('0', 2) == AnsiString::npos && f.size() <= 8)) {
            c.Format = TReportColumn::Number;
            // The decimals are the zeros after "0.": "0.00" has four characters and gives 2. The
            // length limit of 8 allows at most six, and "0." without a zero is refused.
            c.Decimals = f.size() > 1 ? static_cast<int>(f.size() - 2) : 0;
        } else {
            fail(line, "format '" + f + "' is none of text, date, integer, 0, 0.0, 0.00, ...");
        }
    }

    // The last line that holds text: where a missing section is noticed.
    int lastLine() const
    {
        // Starts at 1 so that an empty text still yields a valid line number.
        int last = 1;
        for (const TextLine& l : lines_)
            if (!Trim(l.Text).empty())
                last = l.Number;
        return last;
    }

    void requireHeading() const
    {
        if (def_.Code.empty() || def_.Title.empty())
            fail(lastLine(), "a [Report] section with Code and Title is required");
    }

    void validate() const
    {
        requireHeading();
        if (def_.Sql.empty())
            fail(lastLine(), "a [Query] section is required");
        if (def_.Columns.empty())
            fail(lastLine(), "a [Columns] section with at least one column is required");
        // Joins the markers of the query's four texts, so a name used in just one dialect counts
        // as declared for every check below.
        const std::vector<AnsiString> params = def_.ParamNames();
        auto declared = [&](const AnsiString& n) {
            return std::any_of(params.begin(), params.end(), [&](const AnsiString& p) { return SameText(p, n); });
        };
        for (const TReportLookup& lookup : def_.Lookups) {
            if (declared(lookup.Name))
                fail(lookup.Line, "lookup " + lookup.Name + " has the name of a parameter of the query");
            // Dialect texts alone are not enough, because the generic one serves databases without
            // a text of their own.
            if (lookup.Sql.empty())
                fail(lookup.Line,
                     "lookup " + lookup.Name + " needs a text for any database: [Lookup " + lookup.Name + "]");
            // A lookup gets its values from the query's parameters, so a marker the query lacks
            // would have no value; each dialect text is checked.
            for (const AnsiString* sql : {&lookup.Sql, &lookup.SqlIB, &lookup.SqlOracle, &lookup.SqlMSSQL})
                for (const AnsiString& n : ParseParamMarkers(*sql).Names)
                    if (!declared(n))
                        fail(lookup.Line,
                             "lookup " + lookup.Name + " uses :" + n + ", which the query does not declare");
        }
        if (!def_.List.Parameter.empty() && !declared(def_.List.Parameter))
            fail(def_.List.Line, "[List] names " + def_.List.Parameter + ", which the query does not declare");
        for (const TReportHeaderLine& h : def_.Header)
            if (!h.WhenName.empty() && !declared(h.WhenName))
                fail(h.Line, "condition on " + h.WhenName + ", which the query does not declare");
        // A total must name a listed column whose format is a number; a date or text column is
        // refused here.
        for (const AnsiString& f : def_.Totals.Fields) {
            auto c = std::find_if(def_.Columns.begin(), def_.Columns.end(),
                                  [&](const TReportColumn& col) { return SameText(col.Field, f); });
            if (c == def_.Columns.end() || c->Format != TReportColumn::Number)
                fail(def_.Totals.Line, "total of " + f + ", which is no number column of [Columns]");
        }
    }

    // These views refer to the text passed to the constructor, so the Parser must not outlive it.
    std::vector<TextLine> lines_;
    TReportDefinition def_;
    // The current heading without its brackets, also quoted in the messages of the key and query
    // readers.
    AnsiString section_;
    std::vector<AnsiString> seen_;
    bool headingOnly_ = false;
};

} // namespace

std::vector<AnsiString> TReportDefinition::ParamNames() const
{
    std::vector<AnsiString> names;
    // Generic text first, then IB, Oracle and MSSQL; the first spelling of a name wins. With :A
    // and :B in the generic text and :b and :C in the Oracle one, the result is A, B, C.
    for (const AnsiString* sql : {&Sql, &SqlIB, &SqlOracle, &SqlMSSQL})
        for (const AnsiString& n : ParseParamMarkers(*sql).Names)
            if (std::none_of(names.begin(), names.end(), [&](const AnsiString& m) { return SameText(m, n); }))
                names.push_back(n);
    return names;
}

const TReportLookup* TReportDefinition::FindLookup(std::string_view name) const
{
    // The pointer leads into Lookups, so it is good only while the definition lives and that list
    // is unchanged.
    for (const TReportLookup& l : Lookups)
        if (SameText(l.Name, name))
            return &l;
    return nullptr;
}

void TReportDefinition::Fail(int line, std::string_view what) const
{
    throw EReportError(FileName + (line > 0 ? ", line " + IntToStr(line) : AnsiString()) + ": " + AnsiString(what));
}

TReportDefinition ParseReportDefinition(std::string_view text, std::string_view fileName)
{
    return Parser(text, fileName).Parse();
}

TReportHeading ParseReportHeading(std::string_view text, std::string_view fileName)
{
    return Parser(text, fileName).Heading();
}

std::optional<TReportHeading> ReadReportHeading(std::string_view text)
{
    try {
        // The file name can be empty because the message is dropped. Other kinds of exception
        // still pass through.
        return ParseReportHeading(text, "");
    } catch (const EReportError&) {
        return std::nullopt;
    }
}

AnsiString NewReportDefinitionText(const AnsiString& code, const AnsiString& title, const AnsiString* basedOn)
{
    // The title has to fit on its one "Title =" line; a line break would make the rest a line of
    // its own, which the parser would refuse or misread.
    AnsiString oneLine = title;
    std::replace_if(
        oneLine.begin(), oneLine.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    if (basedOn) {
        AnsiString out;
        // inReport keeps the change within [Report], so a "Title" elsewhere is copied as it
        // stands; replaced limits it to the first such key.
        bool inReport = false, replaced = false;
        for (const TextLine& l : splitLines(*basedOn)) {
            AnsiString name, line(l.Text);
            if (sectionName(l.Text, name))
                inReport = SameText(name, "Report");
            else if (inReport && !replaced && !isComment(l.Text) &&
                     SameText(Trim(line.substr(0, line.find('='))), "Title"))
                line = "Title = " + oneLine, replaced = true;
            // splitLines has dropped the carriage returns, so the copy ends its lines with a line
            // feed alone.
            out += line + "\n";
        }
        // A base without a Title key in [Report] cannot take the new title, so the starter text
        // below is returned instead.
        if (replaced)
            return out;
    }
    return "; A new report: write its query, its columns and its header.\n"
           "[Report]\n"
           "Code = " +
           code +
           "\n"
           "Title = " +
           oneLine +
           "\n"
           "\n"
           "[Query]\n"
           "SELECT CDFILIAL, NMFILIAL\n"
           "FROM FILIAL\n"
           "ORDER BY CDFILIAL\n"
           "\n"
           "[Columns]\n"
           "; field | title | width in mm | left, right or center | text, date, integer, 0, 0.00, ...\n"
           "CDFILIAL | Filial | 20 | left | text\n"
           "NMFILIAL | Nome | 80 | left | text\n";
}
