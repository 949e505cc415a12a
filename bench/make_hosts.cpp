// Writes a hosts file shaped like an ad-block list, for the hosts file
// benchmarks: "0.0.0.0 name" lines of about 31 bytes, names varied and in no
// order, with a header of comments and a few comment and blank lines among
// the entries. The same entries and seed always give the same file.
//
//   bench_make_hosts ENTRIES OUTPUT [seed=1]

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// splitmix64: the standard's distributions may differ between libraries, and
// the file must not.
class Random
{
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    std::uint64_t below(std::uint64_t n) { return next() % n; }
    template <typename T, std::size_t N> const char *pick(T (&words)[N]) { return words[below(N)]; }

private:
    std::uint64_t m_state;
};

const char *const kFirst[] = {"ads",   "ad",     "track",    "pixel", "stats",  "metrics", "cdn",
                              "log",   "beacon", "click",    "serve", "tag",    "img",     "banner",
                              "count", "media",  "analytic", "promo", "static", "events",  "t",
                              "px",    "data",   "collect",  "sync",  "rtb",    "adserver"};
const char *const kWords[] = {"tracker",  "network", "adnet",  "doubleserve", "clickbank", "popmedia",
                              "banner",   "sponsor", "offer",  "affiliate",   "yield",     "reach",
                              "audience", "insight", "target", "pulse",       "quant",     "smart",
                              "metric",   "spot",    "zone",   "link",        "view",      "flux"};
const char *const kTlds[] = {"com", "net", "org", "io", "info", "biz", "co", "ru", "de", "xyz", "top", "cn"};

// Names differ by number and shape; a number drawn from a wide range keeps
// repeats rare, as in a real list, without making any impossible.
std::string makeName(Random &random)
{
    std::string name;
    switch (random.below(4)) {
    case 0:
        name = std::string(random.pick(kFirst)) + '.' + random.pick(kWords) + '-' + random.pick(kWords) +
               std::to_string(random.below(1000));
        break;
    case 1:
        name = std::string(random.pick(kFirst)) + std::to_string(random.below(1000000)) + '.' +
               random.pick(kWords);
        break;
    case 2:
        name = std::string(random.pick(kWords)) + std::to_string(random.below(10000000));
        break;
    default:
        name = std::string(random.pick(kFirst)) + '-' + std::to_string(random.below(100000)) + '.' +
               random.pick(kWords) + std::to_string(random.below(100));
        break;
    }
    name += '.';
    name += random.pick(kTlds);
    // Some lists carry names in capitals; the table sorts them among the rest.
    if (random.below(100) == 0) {
        for (char &c : name) {
            if (c >= 'a' && c <= 'z' && random.below(2) == 0)
                c = char(c - 'a' + 'A');
        }
    }
    return name;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s ENTRIES OUTPUT [seed]\n", argv[0]);
        return 2;
    }
    const long entries = std::atol(argv[1]);
    Random random(argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1);
    std::FILE *out = std::fopen(argv[2], "wb");
    if (!out) {
        std::perror(argv[2]);
        return 1;
    }
    std::fputs("# Block list for benchmarks: every server below answers 0.0.0.0\n"
               "# Generated; do not edit.\n\n127.0.0.1 localhost\n::1 localhost ip6-localhost\n\n",
               out);
    for (long i = 2; i < entries; ++i) {
        if (random.below(5000) == 0)
            std::fputs(random.below(2) ? "\n" : "# --- next section ---\n", out);
        const std::string name = makeName(random);
        std::fputs("0.0.0.0 ", out);
        std::fputs(name.c_str(), out);
        std::fputc('\n', out);
    }
    if (std::fclose(out) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
