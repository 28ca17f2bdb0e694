// Runs a fuzz target without libFuzzer: every file named on the command line
// (or inside a named folder), then a fixed number of deterministic mutations
// of them, so the targets serve as regression tests in every build.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// Seeds are all loaded into memory first, passed unchanged to the linked target, then altered
// copies are passed in turn. The target's return value is ignored: a failing check must end the
// process, so the closing message prints only if every call returned.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {
std::vector<uint8_t> read_file(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// Applies one to eight edits in place: bit flip, byte overwrite, insertion or truncation. An empty
// input can only grow, since the other edits skip it and so avoid a modulo by zero.
void mutate(std::vector<uint8_t>& v, std::mt19937& rng) {
    int edits = 1 + static_cast<int>(rng() % 8);
    for (int i = 0; i < edits; ++i) {
        switch (rng() % 4) {
            case 0:
                if (!v.empty()) v[rng() % v.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
                break;
            case 1:
                if (!v.empty()) v[rng() % v.size()] = static_cast<uint8_t>(rng());
                break;
            case 2:
                v.insert(v.begin() + static_cast<long>(v.empty() ? 0 : rng() % v.size()), static_cast<uint8_t>(rng()));
                break;
            default:
                // The new size is below the old one, so a one-byte input becomes empty.
                if (!v.empty()) v.resize(rng() % v.size());
                break;
        }
    }
}
}  // namespace

int main(int argc, char** argv) {
    std::vector<std::vector<uint8_t>> seeds;
    int rounds = 2000;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--rounds=", 0) == 0) {
            rounds = std::atoi(a.c_str() + 9);
            continue;
        }
        std::filesystem::path p(a);
        if (std::filesystem::is_directory(p)) {
            for (auto& e : std::filesystem::directory_iterator(p))
                if (e.is_regular_file()) seeds.push_back(read_file(e.path()));
        } else {
            seeds.push_back(read_file(p));
        }
    }
    // Without seeds, one empty input keeps the modulo below valid and gives mutation a start.
    if (seeds.empty()) seeds.emplace_back();
    for (auto& s : seeds) LLVMFuzzerTestOneInput(s.data(), s.size());
    // The constant seed makes a failing run repeatable.
    std::mt19937 rng(12345);
    for (int i = 0; i < rounds; ++i) {
        // Copies the seed, so edits don't build up across rounds; with three seeds, round 4 takes
        // seed 1.
        auto v = seeds[static_cast<size_t>(i) % seeds.size()];
        mutate(v, rng);
        LLVMFuzzerTestOneInput(v.data(), v.size());
    }
    std::printf("%zu seeds, %d mutations: ok\n", seeds.size(), rounds);
    return 0;
}
