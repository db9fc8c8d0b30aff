/*
 * Turns the raw bytes of a fingerprint into the two texts people compare, one in hexadecimal and
 * one in words. Both functions walk the bytes in order, look each one up in a constant table and
 * build a new string, so they share no state that changes and can be called in any order. Neither
 * compares the length with kFingerprintLength: the caller must pass at least length readable
 * bytes, and a length of 0 gives an empty text.
 */
#include "engine/crypto/keys/vellumcrest_fingerprint_text.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

} // namespace

// Indexed by byte value. The order is part of what users compare aloud with
// each other, so it must never change (it is deliberately not alphabetical).
const char* const kFingerprintWords[256] = {
    "ablaze", "abyss",  "ache",   "adapt",  "agent",  "ahead",  "airy",   "ally",   "alien",  "aloe",
    "along",  "amigo",  "anna",   "april",  "aside",  "aubrey", "august", "aviate", "azure",  "back",
    "barth",  "base",   "batch",  "belle",  "below",  "bitten", "black",  "bleak",  "blip",   "bliss",
    "bole",   "bolt",   "bonn",   "briggs", "brood",  "brunt",  "buddy",  "bust",   "case",   "cater",
    "catkin", "cauchy", "cave",   "census", "ceres",  "circa",  "clash",  "climb",  "clio",   "cloy",
    "clump",  "clumsy", "cobb",   "code",   "comet",  "craig",  "crater", "craw",   "crest",  "crete",
    "curse",  "cyrus",  "dahlia", "daisy",  "dakar",  "dante",  "depth",  "depute", "dingy",  "done",
    "drag",   "drink",  "droll",  "eider",  "equal",  "eureka", "evoke",  "fare",   "ferric", "fibrin",
    "fiend",  "fish",   "flak",   "flank",  "flush",  "focal",  "foci",   "fork",   "free",   "freud",
    "frill",  "front",  "furl",   "galaxy", "gallop", "gamut",  "gaur",   "getty",  "gibby",  "glade",
    "glove",  "glyph",  "goofy",  "grab",   "grope",  "groton", "grow",   "grub",   "hays",   "hilly",
    "hilum",  "hiram",  "howdy",  "hush",   "hyde",   "hying",  "idea",   "incur",  "isle",   "jilt",
    "kiva",   "knock",  "kudo",   "kurt",   "larry",  "learn",  "legal",  "lise",   "loam",   "loft",
    "loren",  "lucas",  "lucid",  "lute",   "mace",   "major",  "mann",   "maori",  "margo",  "mien",
    "mild",   "mirth",  "molal",  "mold",   "moon",   "mound",  "mousy",  "movie",  "mull",   "munch",
    "navy",   "nerve",  "nikko",  "null",   "numb",   "offer",  "ogden",  "ogre",   "omen",   "orchid",
    "pain",   "panic",  "park",   "pauli",  "peel",   "peruse", "petty",  "piper",  "pitch",  "play",
    "poem",   "poesy",  "poise",  "pont",   "prig",   "prowl",  "pulp",   "puny",   "quad",   "quark",
    "query",  "quint",  "rare",   "rash",   "rift",   "room",   "runic",  "runty",  "sachs",  "salon",
    "sans",   "seamy",  "selma",  "send",   "shill",  "shrew",  "shunt",  "sick",   "siege",  "sieve",
    "simons", "sims",   "skeet",  "skied",  "skim",   "sloe",   "snark",  "snuff",  "soggy",  "sonar",
    "soot",   "speak",  "spell",  "splay",  "spot",   "spur",   "storm",  "strut",  "sturm",  "sweat",
    "synod",  "taboo",  "tariff", "tease",  "those",  "tint",   "tone",   "tonsil", "torch",  "torn",
    "tweak",  "twine",  "umber",  "urbane", "vellum", "vinyl",  "visit",  "wary",   "washy",  "watch",
    "weak",   "weird",  "welt",   "wham",   "whelk",  "wick",   "wide",   "winter", "wish",   "wyatt",
    "yates",  "yeats",  "yodel",  "yoga",   "york",   "zomba",
};

std::string FormatFingerprintHex(const std::uint8_t* fingerprint, std::size_t length)
{
    std::string text;
    // One allocation is enough: n bytes need 2n digits and at most n / 4 blanks. For 20 bytes this
    // reserves 45 characters, of which 44 are used, since no blank follows the last group.
    text.reserve(length * 2 + length / 4);
    for (std::size_t i = 0; i < length; ++i) {
        // The test for 0 keeps a blank from the start of the text. In a 20-byte fingerprint the
        // blanks go in before bytes 4, 8, 12 and 16.
        if (i != 0 && i % 4 == 0)
            text.push_back(' ');
        // High half first, so 0x3C becomes 3C and not C3. Each half is 0 to 15 and so stays inside
        // the 16 digits.
        text.push_back(kHexDigits[fingerprint[i] >> 4]);
        text.push_back(kHexDigits[fingerprint[i] & 0x0F]);
    }
    return text;
}

std::string FormatFingerprintWords(const std::uint8_t* fingerprint, std::size_t length)
{
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        if (i != 0)
            text.push_back(' ');
        // A byte is 0 to 255, so the index stays inside the 256 entries. The bytes 00 01 FF give
        // "ablaze abyss zomba".
        text += kFingerprintWords[fingerprint[i]];
    }
    return text;
}
