/*
 * Cuts a script into statements in a single pass over its characters. Quoted text, comments and
 * the current terminator are recognised at each position, in that order, and whatever remains is
 * gathered into the current statement. A finished statement is either returned to the caller or,
 * if it is a SET TERM, consumed to change the terminator for the rest of the scan.
 */
#include "SqlScript_p.h"

#include "Exceptions.h"

namespace {

// "SET TERM ^" yields "^". Each keyword must be followed by a blank, so "SET TERMINAL x" and a
// bare "SET TERM" are ordinary statements.
bool isSetTerm(std::string_view statement, std::string& newTerminator)
{
    const std::string_view keyword1 = "SET", keyword2 = "TERM";
    std::size_t i = 0;
    auto skipBlanks = [&] {
        while (i < statement.size() && static_cast<unsigned char>(statement[i]) <= ' ')
            ++i;
    };
    auto word = [&](std::string_view w) {
        skipBlanks();
        if (statement.size() - i < w.size() || !SameText(statement.substr(i, w.size()), w))
            return false;
        i += w.size();
        return i < statement.size() && static_cast<unsigned char>(statement[i]) <= ' ';
    };
    if (!word(keyword1) || !word(keyword2))
        return false;
    skipBlanks();
    newTerminator = Trim(statement.substr(i));
    return !newTerminator.empty();
}

} // namespace

std::vector<std::string> SplitSqlScript(std::string_view script, std::string_view scriptName)
{
    std::vector<std::string> statements;
    std::string terminator = ";";
    std::string current;
    int line = 1;

    auto fail = [&](const char* what, int atLine) {
        throw EDatabaseError(Format("%s, line %s: %s", {scriptName, IntToStr(atLine), what}));
    };
    auto finishStatement = [&] {
        const std::string statement = Trim(current);
        // Emptied before the check, so stray terminators and comment-only stretches add no
        // statement.
        current.clear();
        if (statement.empty())
            return;
        std::string newTerminator;
        if (isSetTerm(statement, newTerminator))
            terminator = newTerminator;
        else
            statements.push_back(statement);
    };

    std::size_t i = 0;
    while (i < script.size()) {
        const char c = script[i];
        if (c == '\'' || c == '"') {
            // Remembered because the error names the line where the quote opens, not the script's
            // end.
            const int startLine = line;
            const std::size_t close = script.find(c, i + 1);
            if (close == std::string_view::npos)
                fail("unterminated quoted text", startLine);
            const std::string_view quoted = script.substr(i, close + 1 - i);
            for (char q : quoted)
                line += q == '\n';
            current += quoted; // a doubled quote inside reads as two adjacent quoted parts
            i = close + 1;
        } else if (script.compare(i, 2, "--") == 0) {
            // Stops on the line break itself, so the next pass counts it and keeps it as a
            // separator.
            i = script.find('\n', i);
            if (i == std::string_view::npos)
                i = script.size();
        } else if (script.compare(i, 2, "/*") == 0) {
            const int startLine = line;
            const std::size_t close = script.find("*/", i + 2);
            if (close == std::string_view::npos)
                fail("unterminated comment", startLine);
            for (std::size_t k = i; k < close; ++k)
                line += script[k] == '\n';
            current += ' ';
            i = close + 2;
        } else if (script.compare(i, terminator.size(), terminator) == 0) {
            finishStatement();
            i += terminator.size();
        } else {
            line += c == '\n';
            current += c;
            ++i;
        }
    }
    // The last statement needs no terminator.
    finishStatement();
    return statements;
}
