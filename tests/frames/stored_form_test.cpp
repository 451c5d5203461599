// The committed frames, read back byte by byte: every file of both sets must
// carry the exact stored JPEG form the program expects to embed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <vector>

#include "frame_picture.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The two stored sets: the same eighteen views, and the same form but for
// the size.
struct FrameSet {
    // Shown by SCOPED_TRACE in the tests that loop over both sets.
    const char* name;
    std::filesystem::path dir;
    int width, height;
};
// Index 0 must stay the 1x set and index 1 the 2x set: the instantiations and the size-budget test
// pick them by position.
const std::array<FrameSet, 2> kSets = {{
    {"1x", SHORTSTROKE_FRAMES_DIR, 512, 384},
    {"2x", SHORTSTROKE_FRAMES_2X_DIR, 1024, 768},
}};

// Annex K.1 tables in natural (row-major) order.
constexpr std::array<int, 64> kLumaBase = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                           14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                           18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                           49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
// Used as table 1 in the quantisation test, luma as table 0.
constexpr std::array<int, 64> kChromaBase = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                             24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                             99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                             99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
// Zig-zag position k -> natural index.
constexpr std::array<int, 64> kZigzag = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                         12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                         35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                         58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// IJG scaling for quality 90 (scale factor 200 - 2 * 90 = 20 percent),
// limited to baseline's 8-bit range.
int q90(int base) { return std::clamp((base * 20 + 50) / 100, 1, 255); }

// The body of one Huffman table definition, minus its class/id byte: code counts per length, then
// the symbols in code order.
struct Huffman {
    // bits[i] counts the codes of length i + 1, for lengths 1 to 16.
    std::array<int, 16> bits;
    // Must hold exactly as many symbols as bits counts in total, which AreWellFormed checks.
    std::vector<int> values;
};
// Annex K.3 tables.
const Huffman kDcLuma{{0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
// Expected for class/id 0x01; luma DC is 0x00.
const Huffman kDcChroma{{0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
// Expected for class/id 0x10, AC class in the high nibble and table id 0 in the low nibble.
const Huffman kAcLuma{
    {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d},
    {0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71,
     0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72,
     0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37,
     0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
     0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
     0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3,
     0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3,
     0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2,
     0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa}};
// Expected for class/id 0x11.
const Huffman kAcChroma{
    {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77},
    {0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13, 0x22,
     0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1,
     0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36,
     0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58,
     0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
     0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a,
     0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba,
     0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda,
     0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa}};

// SOI and EOI carry no length field, so their body stays empty.
struct Segment {
    int marker = 0;    // second marker byte, e.g. 0xDB
    size_t start = 0;  // offset of the 0xFF
    Bytes body;        // payload after the length field
};

// Reads a big-endian 16-bit value with no bounds check; callers make sure i + 1 is inside b. Bytes
// 0x00 0x64 give 100.
int be16(const Bytes& b, size_t i) { return b[i] << 8 | b[i + 1]; }

// Splits a JPEG file into its marker segments. The entropy-coded data after
// SOS is skipped up to the next real marker. Fails the test on malformed
// structure.
std::vector<Segment> parse(const Bytes& f) {
    std::vector<Segment> segs;
    // Anything shorter than 4 bytes or not opening with 0xFF 0xD8 yields an empty list, so every
    // test comparing markers fails too.
    if (f.size() < 4 || f[0] != 0xFF || f[1] != 0xD8) {
        ADD_FAILURE() << "no SOI at start";
        return segs;
    }
    // SOI is recorded at offset 0 so the marker list always begins with it.
    segs.push_back({0xD8, 0, {}});
    size_t i = 2;
    while (i + 1 < f.size()) {
        // Between segments only a marker may follow; any other byte stops the parse.
        if (f[i] != 0xFF) {
            ADD_FAILURE() << "expected a marker at offset " << i;
            return segs;
        }
        const int m = f[i + 1];
        // EOI has no length field; parsing ends here, and any bytes left are reported below.
        if (m == 0xD9) {
            segs.push_back({m, i, {}});
            i += 2;
            break;
        }
        // A length field cut off by the end of the file leaves i short of the size, so the
        // trailing-bytes check reports it.
        if (i + 4 > f.size()) break;
        // The length counts its own two bytes but not the marker: a DQT with one 8-bit table has
        // length 67, a 65-byte body from i + 4, and the next marker at i + 69.
        const size_t len = static_cast<size_t>(be16(f, i + 2));
        if (len < 2 || i + 2 + len > f.size()) {
            ADD_FAILURE() << "segment length runs past the end at offset " << i;
            return segs;
        }
        segs.push_back({m, i, Bytes(f.begin() + static_cast<long>(i + 4), f.begin() + static_cast<long>(i + 2 + len))});
        i += 2 + len;
        // SOS is the only segment followed by entropy-coded data, which has no length and must be
        // scanned to the next marker.
        if (m == 0xDA) {
            // entropy-coded data: 0xFF is followed by a stuffed 0x00 unless a marker starts
            while (i + 1 < f.size() && !(f[i] == 0xFF && f[i + 1] != 0x00)) ++i;
        }
    }
    // Reported as a test failure, yet the segments found so far are still returned.
    if (i != f.size()) ADD_FAILURE() << (f.size() - i) << " bytes after EOI";
    return segs;
}

// Points into kSets, which lives for the whole run, so the pointer stays valid in every test.
struct Case {
    const FrameSet* set;
    int slot;
};

class StoredForm : public ::testing::TestWithParam<Case> {
protected:
    // Declared before file, and members are initialised in declaration order, so set is ready when
    // file's initialiser uses it.
    const FrameSet& set = *GetParam().set;
    Bytes file = frames::readFile(frames::framePath(set.dir, GetParam().slot));
};

TEST_P(StoredForm, MarkersAreExactlyTheBaselineSet) {
    ASSERT_FALSE(file.empty());
    std::vector<int> markers;
    for (const auto& s : parse(file)) markers.push_back(s.marker);
    // In order: SOI, APP0, two DQT, SOF0, four DHT, SOS, EOI, with nothing else such as comments
    // or restart intervals.
    const std::vector<int> expected = {0xD8, 0xE0, 0xDB, 0xDB, 0xC0, 0xC4, 0xC4, 0xC4, 0xC4, 0xDA, 0xD9};
    EXPECT_EQ(markers, expected);
    // Checks the raw last two bytes as well, independently of how parse ended.
    ASSERT_GE(file.size(), 2u);
    EXPECT_EQ(file[file.size() - 2], 0xFF);
    EXPECT_EQ(file.back(), 0xD9);
}

TEST_P(StoredForm, JfifHeader) {
    const auto segs = parse(file);
    ASSERT_GE(segs.size(), 2u);
    // APP0 must be the second segment, right after SOI.
    const Bytes& app0 = segs[1].body;
    ASSERT_EQ(segs[1].marker, 0xE0);
    // Five identifier bytes, two version, one unit, two densities of two bytes and two thumbnail
    // sizes make 14; any thumbnail data would make it longer.
    ASSERT_EQ(app0.size(), 14u);
    EXPECT_EQ(Bytes(app0.begin(), app0.begin() + 5), (Bytes{'J', 'F', 'I', 'F', 0}));
    EXPECT_EQ(app0[5], 1);  // version 1.01
    EXPECT_EQ(app0[6], 1);
    EXPECT_EQ(app0[7], 1);  // dots per inch
    EXPECT_EQ(be16(app0, 8), 100);
    EXPECT_EQ(be16(app0, 10), 100);
    EXPECT_EQ(app0[12], 0);  // no thumbnail
    EXPECT_EQ(app0[13], 0);
}

TEST_P(StoredForm, QuantisationTablesAreAnnexKAtQuality90) {
    std::vector<Bytes> dqt;
    for (const auto& s : parse(file))
        if (s.marker == 0xDB) dqt.push_back(s.body);
    // Exactly two DQT segments, one table each, rather than both tables in one segment.
    ASSERT_EQ(dqt.size(), 2u);
    const std::array<const std::array<int, 64>*, 2> base = {&kLumaBase, &kChromaBase};
    for (int t = 0; t < 2; ++t) {
        ASSERT_EQ(dqt[t].size(), 65u) << "one 8-bit table per DQT";
        // High nibble is precision 0 (8-bit entries), low nibble the id, so the tables must come
        // in id order 0 then 1.
        EXPECT_EQ(dqt[t][0], t) << "precision 0, table id " << t;
        // Entries are stored in zig-zag order: at k = 2, kZigzag gives natural index 8, luma base
        // 12, and q90 gives (240 + 50) / 100 = 2.
        for (int k = 0; k < 64; ++k)
            EXPECT_EQ(dqt[t][1 + k], q90((*base[t])[kZigzag[k]])) << "table " << t << " zig-zag " << k;
    }
}

// Only the first SOF0 is checked; its absence fails the test.
TEST_P(StoredForm, FrameHeaderHasTheSetsSizeAnd420Sampling) {
    for (const auto& s : parse(file)) {
        if (s.marker != 0xC0) continue;
        const auto hi = [](int v) { return static_cast<std::uint8_t>(v >> 8); };
        const auto lo = [](int v) { return static_cast<std::uint8_t>(v & 0xFF); };
        // Precision 8, then height before width, each big-endian: the 1x height 384 is bytes 1,
        // 128. Then three components, the first sampled 0x22 and the others 0x11, which is the
        // 4:2:0 of the test's name.
        const Bytes expected = {
            8, hi(set.height), lo(set.height), hi(set.width), lo(set.width), 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1};
        EXPECT_EQ(s.body, expected);
        return;
    }
    FAIL() << "no SOF0";
}

// Each DHT is compared whole against the standard table chosen by its class/id byte.
TEST_P(StoredForm, HuffmanTablesAreTheStandardOnes) {
    std::set<int> seen;
    for (const auto& s : parse(file)) {
        if (s.marker != 0xC4) continue;
        ASSERT_GE(s.body.size(), 17u);
        // High nibble is the class (0 DC, 1 AC), low nibble the table id.
        const int tcth = s.body[0];
        // A class/id defined a second time fails here, even if its contents match.
        EXPECT_TRUE(seen.insert(tcth).second) << "table " << tcth << " defined twice";
        const Huffman* want = tcth == 0x00   ? &kDcLuma
                              : tcth == 0x01 ? &kDcChroma
                              : tcth == 0x10 ? &kAcLuma
                              : tcth == 0x11 ? &kAcChroma
                                             : nullptr;
        ASSERT_NE(want, nullptr) << "unexpected table class/id " << tcth;
        // Expected body: the class/id byte, the 16 counts, then the symbols.
        Bytes expected = {static_cast<std::uint8_t>(tcth)};
        for (int b : want->bits) expected.push_back(static_cast<std::uint8_t>(b));
        for (int v : want->values) expected.push_back(static_cast<std::uint8_t>(v));
        EXPECT_EQ(s.body, expected) << "table class/id " << tcth;
    }
    // All four tables must be present, none of them missing.
    EXPECT_EQ(seen, (std::set<int>{0x00, 0x01, 0x10, 0x11}));
}

TEST_P(StoredForm, SingleInterleavedScan) {
    int scans = 0;
    for (const auto& s : parse(file)) {
        if (s.marker != 0xDA) continue;
        ++scans;
        // Three components with their table selectors, then the full spectral range 0 to 63 and
        // zero successive approximation: one sequential scan.
        const Bytes expected = {3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0};
        EXPECT_EQ(s.body, expected);
    }
    // Exactly one scan, so the file is not progressive or split into several scans.
    EXPECT_EQ(scans, 1);
}

// One Case per slot, 18 per set.
std::vector<Case> slotsOf(const FrameSet& set) {
    std::vector<Case> cases;
    for (int s = 0; s < frames::kSlots; ++s) cases.push_back({&set, s});
    return cases;
}
// Names repeat between the sets; the Slots and Slots2x prefixes keep the two instantiations apart.
std::string slotName(const ::testing::TestParamInfo<Case>& info) { return "slot" + std::to_string(info.param.slot); }
INSTANTIATE_TEST_SUITE_P(Slots, StoredForm, ::testing::ValuesIn(slotsOf(kSets[0])), slotName);
INSTANTIATE_TEST_SUITE_P(Slots2x, StoredForm, ::testing::ValuesIn(slotsOf(kSets[1])), slotName);

TEST(StoredHuffmanTables, AreWellFormed) {
    // Guards the typed-in tables above: counts match, and each AC table holds
    // every (run, size) symbol exactly once.
    std::set<int> acSymbols = {0x00, 0xF0};
    // EOB 0x00 and ZRL 0xF0 plus 16 runs times sizes 1 to 10 give 162 AC symbols.
    for (int run = 0; run < 16; ++run)
        for (int size = 1; size <= 10; ++size) acSymbols.insert(run << 4 | size);
    // For every table, the code counts must add up to the number of symbols listed.
    for (const Huffman* h : {&kDcLuma, &kDcChroma, &kAcLuma, &kAcChroma}) {
        int count = 0;
        for (int b : h->bits) count += b;
        EXPECT_EQ(count, static_cast<int>(h->values.size()));
    }
    // No duplicates, and exactly the 162 symbols, none missing and none extra.
    for (const Huffman* h : {&kAcLuma, &kAcChroma}) {
        const std::set<int> values(h->values.begin(), h->values.end());
        EXPECT_EQ(values.size(), h->values.size());
        EXPECT_EQ(values, acSymbols);
    }
}

TEST(StoredFrames, AreDistinctAndShareTheirHeaders) {
    constexpr size_t kSharedPrefix = 623;  // SOI through the SOS header
    for (const FrameSet& set : kSets) {
        SCOPED_TRACE(set.name);
        std::vector<Bytes> files;
        for (int s = 0; s < frames::kSlots; ++s) files.push_back(frames::readFile(frames::framePath(set.dir, s)));
        // Guards the prefix comparison below against reading past a short first file.
        ASSERT_GE(files[0].size(), kSharedPrefix);
        for (int s = 0; s < frames::kSlots; ++s) {
            ASSERT_GE(files[s].size(), kSharedPrefix) << "slot " << s;
            // Every slot shares the bytes through the SOS header, so all headers of a set are
            // identical.
            EXPECT_TRUE(std::equal(files[0].begin(), files[0].begin() + kSharedPrefix, files[s].begin()))
                << "slot " << s;
            // Every pair of slots is compared once, 153 pairs per set, so no two frames repeat.
            for (int t = 0; t < s; ++t) EXPECT_NE(files[s], files[t]) << "slots " << t << " and " << s;
        }
        // The prefix ends exactly where the scan's entropy-coded data begins.
        size_t sosEnd = 0;
        // The marker and length fields take 4 bytes, so start + 4 + body size is the first
        // entropy-coded byte.
        for (const auto& seg : parse(files[0]))
            if (seg.marker == 0xDA) sosEnd = seg.start + 4 + seg.body.size();
        // Holds for both sets because width and height are fixed two-byte fields, so the headers
        // have the same length.
        EXPECT_EQ(sosEnd, kSharedPrefix);
    }
}

TEST(StoredFrames, The2xSetFitsWhatTheWebPageMayFetch) {
    // The web page is to fetch the 2x set within 1.5 MB; 1.4 MB keeps a margin.
    constexpr std::uintmax_t kMaxBytes = 1'400'000;
    std::uintmax_t total = 0;
    // file_size throws if a frame is missing, which fails the test rather than skipping it.
    for (int s = 0; s < frames::kSlots; ++s) total += std::filesystem::file_size(frames::framePath(kSets[1].dir, s));
    EXPECT_LE(total, kMaxBytes);
}

}  // namespace
