#pragma once
// The named objects of the dialog's description (package/Cli_Ped03400.dfm), texts and fields as
// they stand there, for a test form of a test's or benchmark's own.
#include <string>
#include <vector>

std::string DialogObjects(const std::vector<std::string>& names);
