// The text the benches work on: lines of words, 20 to 80 characters, about `bytes` in all,
// the same for every run.
#pragma once

#include <random>
#include <string>
#include <vector>

namespace bench {

inline std::vector<std::string> makeText(size_t bytes) {
    static const char* words[] = {"the",  "quick", "brown",   "fox",  "jumps", "over",
                                  "lazy", "dog",   "and",     "then", "some",  "more",
                                  "text", "for",   "testing", "lines"};
    std::mt19937 random(12345);
    std::vector<std::string> lines;
    size_t total = 0;
    while (total < bytes) {
        std::string line;
        size_t length = 20 + random() % 60;
        while (line.size() < length) {
            if (!line.empty()) line += ' ';
            line += words[random() % 16];
        }
        total += line.size() + 1;
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace bench
