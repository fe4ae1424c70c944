// The documented failure results of each platform call the fault sweep drives, and the calls
// it leaves out. Rows live in fault_table.cpp.
#pragma once

#include <string>
#include <vector>

namespace reliability {

struct FailureResult {
    const char* name; // "DDERR_SURFACELOST", "NULL", "FALSE"
    long long value;  // what the call returns (a null handle or FALSE: 0)
};

struct FaultRow {
    const char* call; // the journal name, e.g. "IDirectDraw::SetCooperativeLevel"
    std::vector<FailureResult> results;
};

struct Exclusion {
    const char* call;
    const char* why;
};

const std::vector<FaultRow>& FaultRows();
const std::vector<Exclusion>& Exclusions();

const FaultRow* FindRow(const std::string& call);
const Exclusion* FindExclusion(const std::string& call);

} // namespace reliability
