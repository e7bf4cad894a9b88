#pragma once
#include "Database.h"

// Creates an empty Firebird database (page size 8192, default character set WIN1252) through
// fbclient. The path, host, user and password go into the CREATE DATABASE text, which takes no
// parameters, so a value holding a quote or a control character is refused instead of pasted.
void CreateFirebirdFile(const DatabaseSettings& settings);
