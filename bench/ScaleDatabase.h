#pragma once
// The database the scale benchmarks run on: the schema and routines of data/ and the sample's
// generator at scale, 4 branches, 100,000 clients and 250,000 orders of 1 to 7 items (about
// 1,000,000) over the twelve months up to ScaleReferenceDate().
#include "Database.h"

constexpr int kScaleClients = 100000;
constexpr int kScaleOrders = 250000;
constexpr int kScaleMaxItems = 7;

// Fixed, so that a reused file and a new one hold the same data.
TDateTime ScaleReferenceDate();

// The Firebird file in the folder named by PED_BENCH_DIR, reused when it exists, else in a
// temporary folder that lasts until the program ends. It is filled under another name and
// renamed when complete, so an interrupted run leaves no half-filled file to be reused.
DatabaseSettings ScaleDatabase();
