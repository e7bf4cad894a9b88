/*
 * Copies whole top-level blocks, in file order, by line prefix and indentation alone.
 */
#include "DialogObjects.h"

#include "Exceptions.h"

#include <fstream>

std::string DialogObjects(const std::vector<std::string>& names)
{
    const std::string path = PED_SOURCE_DIR "/package/Cli_Ped03400.dfm";
    std::ifstream in(path);
    if (!in)
        throw EInvalidOperation("Cannot read " + path);
    std::string objects, line;
    bool inside = false;
    size_t found = 0;
    while (std::getline(in, line)) {
        for (const std::string& name : names)
            if (line.rfind("  object " + name + ": ", 0) == 0)
                inside = true;
        if (!inside)
            continue;
        objects += line + "\n";
        // A nested object's end is indented deeper, so it stays inside the copied block.
        if (line == "  end")
            inside = false, ++found;
    }
    // Blocks are counted, not names, so a name listed twice throws too.
    if (found != names.size())
        throw EInvalidOperation(path + ": not every object asked for was found");
    return objects;
}
