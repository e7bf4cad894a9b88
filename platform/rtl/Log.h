#pragma once
// The application's one log. Layers write technical texts (driver errors, skipped files) here and
// never to a stream of their own; the application chooses where they go: standard error, with
// the program's name in front, by default.
#include <functional>
#include <string>
#include <string_view>

enum class TLogLevel { Warning, Error };

// Receives each entry: its level and its text in UTF-8, one line without the line end.
using TLogSink = std::function<void(TLogLevel level, std::string_view utf8)>;

// Replaces the sink; an empty one restores the default. Returns the sink that was in use, so a
// caller (a test) can put it back.
TLogSink SetLogSink(TLogSink sink);
// The prefix of the default sink's lines: the program's file name unless set; "" for none.
void SetLogProgramName(std::string name);

// Entries are UTF-8: a layer holding code page 1252 converts first (AnsiToUtf8).
void LogWarning(std::string_view utf8);
void LogError(std::string_view utf8);
