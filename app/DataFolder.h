#pragma once
// The program's data: report definitions, help pages, the schema and the Firebird routines.
// They live in share/ped03400 beside the program's bin folder, installed or not: an install puts
// them there, and configuring a build folder links build/share/ped03400 to the source tree's data,
// so a program run from its build folder finds them the same way. There is no other place.
#include <QString>

// The data folder of the running program, or an EReadError naming the folder it lacks.
QString DataFolder();

// A folder inside the data folder (reports, help); the same error when the data folder is missing.
QString DataFolder(const QString& subfolder);
