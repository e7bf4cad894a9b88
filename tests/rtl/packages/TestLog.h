#pragma once
// What the test packages' units did, in order. It lives in lib_testbase, which the test program links
// too, so it outlives every package that writes to it.
#include <string>
#include <vector>

__attribute__((visibility("default"))) std::vector<std::string>& TestLog();
