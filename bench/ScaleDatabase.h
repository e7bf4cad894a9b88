#pragma once
// The database the scale benchmarks run on: the schema and routines of data/ and the sample's
// generator at scale, 4 branches, 100,000 clients and 250,000 orders of 1 to 7 items (about
// 1,000,000; or the size Scale() gives) over the twelve months up to ScaleReferenceDate().
#include "Database.h"

struct ScaleSize {
    int Clients = 100000;
    int Orders = 250000; // two and a half a client
    int MaxItems = 7;
};
// 100,000 clients, or the number PED_BENCH_CLIENTS gives: a few thousand for a quick check that
// every benchmark runs, 1,000,000 for the growth point.
const ScaleSize& Scale();

// Fixed, so that a reused file and a new one hold the same data.
TDateTime ScaleReferenceDate();

// The Firebird file in the folder named by PED_BENCH_DIR, reused when it exists, else in a
// temporary folder that lasts until the program ends. It is filled under another name and
// renamed when complete, so an interrupted run leaves no half-filled file to be reused.
DatabaseSettings ScaleDatabase();
