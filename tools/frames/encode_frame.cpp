// Encodes one rendered picture (binary PPM) as the stored frame JPEG:
// baseline, 4:2:0, one interleaved scan, IJG quality tables, the standard
// Huffman tables, JFIF 1.01 at 100 dpi, no other markers.
//
//   encode_frame [--quality N] input.ppm output.jpg
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

// Decoded picture as encode() expects it: width times height pixels of three 0–255 samples each,
// so a row is width * 3 bytes.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;  // 8-bit, row-major, top row first
};

// Skips whitespace and '#' comments between PPM header fields.
bool skipSeparators(const std::string& s, size_t& i) {
    // Returns true with i on the first byte of the next field, or false if the data ends first. A
    // comment runs to its newline, which the next pass then skips as whitespace.
    while (i < s.size()) {
        if (s[i] == '#') {
            while (i < s.size() && s[i] != '\n') ++i;
        } else if (std::isspace(static_cast<unsigned char>(s[i]))) {
            ++i;
        } else {
            return true;
        }
    }
    return false;
}

std::optional<long> readNumber(const std::string& s, size_t& i) {
    // A missing field or one not starting with a digit, such as a minus sign, counts as absent.
    if (!skipSeparators(s, i) || !std::isdigit(static_cast<unsigned char>(s[i]))) return std::nullopt;
    long v = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
        v = v * 10 + (s[i] - '0');
        // The cap keeps v from overflowing long and bounds width * height; a larger field makes
        // the header bad.
        if (v > 1'000'000) return std::nullopt;
        ++i;
    }
    return v;
}

std::optional<Image> readPpm(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return std::nullopt;
    }
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.size() < 2 || data[0] != 'P' || data[1] != '6') {
        error = path + ": not a binary PPM (P6)";
        return std::nullopt;
    }
    size_t i = 2;
    const auto w = readNumber(data, i), h = readNumber(data, i), maxval = readNumber(data, i);
    if (!w || !h || !maxval || *w <= 0 || *h <= 0 || *maxval <= 0 || *maxval > 65535) {
        error = path + ": bad PPM header";
        return std::nullopt;
    }
    // The raster starts right after this byte and may itself begin with bytes that look like
    // whitespace or '#', so skipSeparators must not be used here.
    ++i;  // the single whitespace byte before the raster
    // A maxval above 255 means each sample is two bytes, most significant first.
    const size_t bytesPerSample = *maxval > 255 ? 2 : 1;
    const size_t samples = static_cast<size_t>(*w) * static_cast<size_t>(*h) * 3;
    // Bytes after the raster are ignored; fewer than needed fail.
    if (data.size() < i + samples * bytesPerSample) {
        error = path + ": truncated raster";
        return std::nullopt;
    }
    Image img{static_cast<int>(*w), static_cast<int>(*h), std::vector<unsigned char>(samples)};
    const auto* p = reinterpret_cast<const unsigned char*>(data.data() + i);
    for (size_t k = 0; k < samples; ++k) {
        const unsigned v = bytesPerSample == 2 ? (p[2 * k] << 8 | p[2 * k + 1]) : p[k];
        // Rescales with rounding to 0–255. For example, with maxval 1023 a sample of 512 gives
        // (130560 + 511) / 1023 = 128.
        img.rgb[k] = static_cast<unsigned char>((v * 255u + *maxval / 2) / *maxval);
    }
    return img;
}

std::vector<unsigned char> encode(const Image& img, int quality) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    // With the standard error manager, a fatal library error ends the process instead of returning
    // to this function.
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);

    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    // The library allocates the output buffer and sets out and outSize when compression finishes;
    // the caller frees it.
    jpeg_mem_dest(&cinfo, &out, &outSize);

    cinfo.image_width = static_cast<JDIMENSION>(img.width);
    cinfo.image_height = static_cast<JDIMENSION>(img.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Set defaults only after the colour space is known, and before the quality and overrides
    // below, because it resets them.
    jpeg_set_defaults(&cinfo);
    // TRUE keeps quantizer values within the baseline range of 1 to 255.
    jpeg_set_quality(&cinfo, quality, TRUE);
    // Spelled out rather than trusting library defaults: every stored frame
    // must carry the same header bytes.
    cinfo.optimize_coding = FALSE;
    cinfo.arith_code = FALSE;
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.write_JFIF_header = TRUE;
    cinfo.JFIF_major_version = 1;
    cinfo.JFIF_minor_version = 1;
    cinfo.density_unit = 1;  // dots per inch
    cinfo.X_density = 100;
    cinfo.Y_density = 100;
    cinfo.write_Adobe_marker = FALSE;
    // Luma sampled 2x2 against 1x1 for both chroma components gives 4:2:0.
    cinfo.comp_info[0].h_samp_factor = 2;
    cinfo.comp_info[0].v_samp_factor = 2;
    for (int c = 1; c < 3; ++c) {
        cinfo.comp_info[c].h_samp_factor = 1;
        cinfo.comp_info[c].v_samp_factor = 1;
    }

    jpeg_start_compress(&cinfo, TRUE);
    const auto stride = static_cast<size_t>(img.width) * 3;
    // next_scanline advances by the rows each call accepts, so one row is passed at a time until
    // the height is reached.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(img.rgb.data() + cinfo.next_scanline * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    // The bytes are copied out before the compressor and its buffer are released.
    std::vector<unsigned char> bytes(out, out + outSize);
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    return bytes;
}

int usage() {
    std::cerr << "usage: encode_frame [--quality N] input.ppm output.jpg\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int quality = 90;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A --quality with no value after it falls through to the unknown-option branch and prints
        // the usage.
        if (arg == "--quality" && i + 1 < argc) {
            char* end = nullptr;
            const long q = std::strtol(argv[++i], &end, 10);
            // An empty value parses as 0 and trailing characters leave end on a non-NUL byte, so
            // both are rejected.
            if (*end != '\0' || q < 1 || q > 100) return usage();
            quality = static_cast<int>(q);
        } else if (arg.starts_with("-")) {
            return usage();
        } else {
            files.push_back(arg);
        }
    }
    // Exactly two paths are accepted, input then output.
    if (files.size() != 2) return usage();

    std::string error;
    const auto img = readPpm(files[0], error);
    if (!img) {
        std::cerr << "encode_frame: " << error << "\n";
        return 1;
    }
    const auto bytes = encode(*img, quality);
    // Write beside the target and rename, so a failed run never leaves a
    // half-written frame in place.
    const std::string tmp = files[1] + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::cerr << "encode_frame: cannot write " << tmp << "\n";
            return 1;
        }
    }
    // If the rename fails, the temporary file is removed so that nothing is left behind.
    if (std::rename(tmp.c_str(), files[1].c_str()) != 0) {
        std::cerr << "encode_frame: cannot rename " << tmp << " to " << files[1] << "\n";
        std::remove(tmp.c_str());
        return 1;
    }
    return 0;
}
