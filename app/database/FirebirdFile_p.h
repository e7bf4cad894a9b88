#pragma once
#include "Database.h"

// Creates an empty Firebird database (page size 8192, default character set WIN1252) through
// fbclient. The path, host, user and password go into the CREATE DATABASE text, which takes no
// parameters, so a value holding a quote or a control character is refused instead of pasted.
void CreateFirebirdFile(const DatabaseSettings& settings);

// The engine's own backup of a database on a server, written by the server to backupPath on its disk.
// Throws EDatabaseError with the engine's text.
void BackUpOnServer(const DatabaseSettings& settings, const QString& backupPath);
