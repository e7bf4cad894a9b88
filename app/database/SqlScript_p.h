#pragma once
#include <string>
#include <string_view>
#include <vector>

// Splits an SQL script into statements as isql reads it: each ends at the terminator (";" until a
// "SET TERM x" statement changes it), "--" and "/* */" comments are dropped, and terminators inside
// quoted texts or identifiers do not count. Throws EDatabaseError, naming the script and line, for
// an unterminated quote or comment.
std::vector<std::string> SplitSqlScript(std::string_view script, std::string_view scriptName);
