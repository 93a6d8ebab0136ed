// What the fault injector logged of a run: how many times it saw each host
// call, from its "count FUNCTION N" lines.
#pragma once

#include <map>
#include <sstream>
#include <string>

inline std::map<std::string, unsigned long> call_counts(const std::string& log) {
    std::map<std::string, unsigned long> counts;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string word, function;
        unsigned long n = 0;
        if (words >> word >> function >> n && word == "count") counts[function] = n;
    }
    return counts;
}
