#include "Help.h"

#include <filesystem>

namespace fs = std::filesystem;

std::string FindHelpPage(const std::string& helpDirectory, const AnsiString& helpFile, int context)
{
    // The folder takes the file's name without its extension; a path in the name is not followed.
    const fs::path folder = fs::path(helpDirectory) / fs::path(AnsiToUtf8(helpFile)).filename().stem();
    std::error_code error;
    if (context > 0) {
        const fs::path page = folder / (std::to_string(context) + ".html");
        if (fs::is_regular_file(page, error))
            return page.string();
    }
    const fs::path index = folder / "index.html";
    if (fs::is_regular_file(index, error))
        return index.string();
    throw EHelpError("O arquivo de ajuda '" + helpFile + "' n\xE3o foi encontrado em '" + Utf8ToAnsi(folder.string()) +
                     "'. Verifique a instala\xE7\xE3o do sistema.");
}
