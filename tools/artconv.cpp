// artconv: turns a drawing kept as text (a legend and a 32 x 32 character grid) into the
// 16-colour BMP or ICO that the resource script takes.
//
//   artconv bmp|ico SOURCE OUTPUT          write the file
//   artconv bmp|ico SOURCE --check FILE    exit 1 unless FILE holds exactly those bytes
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 32;
constexpr int kColors = 16;

struct Entry {
    char symbol;
    uint32_t rgb; // 0xRRGGBB
    bool transparent;
};

struct Drawing {
    std::vector<Entry> legend;  // colour table order
    std::vector<std::string> rows; // top row first
};

typedef std::vector<uint8_t> Bytes;

bool Fail(const std::string& where, const std::string& what) {
    fprintf(stderr, "artconv: %s: %s\n", where.c_str(), what.c_str());
    return false;
}

bool ParseDrawing(const std::string& path, Drawing* d) {
    std::ifstream in(path);
    if (!in) return Fail(path, "cannot open");
    enum { Start, Legend, Pixels } section = Start;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string where = path + ":" + std::to_string(number);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (section != Pixels && (line.empty() || line[0] == '#')) continue;
        if (line == "legend" && section == Start) {
            section = Legend;
        } else if (line == "pixels" && section == Legend) {
            section = Pixels;
        } else if (section == Legend) {
            std::istringstream fields(line.substr(1));
            std::string colour;
            fields >> colour;
            Entry e{line[0], 0, colour == "transparent"};
            if (!e.transparent) {
                if (colour.size() != 6 || colour.find_first_not_of("0123456789ABCDEFabcdef") !=
                                              std::string::npos)
                    return Fail(where, "colour must be RRGGBB or transparent: " + line);
                e.rgb = (uint32_t)std::stoul(colour, nullptr, 16);
            }
            for (const Entry& other : d->legend)
                if (other.symbol == e.symbol) return Fail(where, "character defined twice");
            d->legend.push_back(e);
            if (d->legend.size() > (size_t)kColors) return Fail(where, "more than 16 colours");
        } else if (section == Pixels) {
            if (line.size() != (size_t)kSide) return Fail(where, "a row must be 32 characters");
            for (char c : line) {
                bool known = false;
                for (const Entry& e : d->legend) known = known || e.symbol == c;
                if (!known) return Fail(where, std::string("character not in the legend: ") + c);
            }
            d->rows.push_back(line);
        } else {
            return Fail(where, "expected \"legend\" then \"pixels\": " + line);
        }
    }
    if (d->rows.size() != (size_t)kSide) return Fail(path, "the grid must have 32 rows");
    return true;
}

int IndexOf(const Drawing& d, char c) {
    for (size_t i = 0; i < d.legend.size(); ++i)
        if (d.legend[i].symbol == c) return (int)i;
    return 0;
}

void Put16(Bytes& b, uint32_t v) {
    b.push_back((uint8_t)v);
    b.push_back((uint8_t)(v >> 8));
}

void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// BITMAPINFOHEADER of a 32-pixel-wide 4-bit DIB, its 16-entry colour table, and the colour
// rows bottom-up. Transparent entries are stored as black.
void PutDib(Bytes& b, const Drawing& d, int32_t headerHeight, uint32_t sizeImage) {
    Put32(b, 40);
    Put32(b, kSide);
    Put32(b, (uint32_t)headerHeight);
    Put16(b, 1);
    Put16(b, 4);
    Put32(b, 0); // BI_RGB
    Put32(b, sizeImage);
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 0); // biClrUsed: all 16
    Put32(b, 0);
    for (int i = 0; i < kColors; ++i) {
        uint32_t rgb = i < (int)d.legend.size() && !d.legend[i].transparent ? d.legend[i].rgb : 0;
        b.push_back((uint8_t)rgb);
        b.push_back((uint8_t)(rgb >> 8));
        b.push_back((uint8_t)(rgb >> 16));
        b.push_back(0);
    }
    for (int y = kSide - 1; y >= 0; --y)
        for (int x = 0; x < kSide; x += 2)
            b.push_back((uint8_t)(IndexOf(d, d.rows[y][x]) << 4 | IndexOf(d, d.rows[y][x + 1])));
}

constexpr uint32_t kColorBytes = kSide * kSide / 2; // 16-byte rows, no padding
constexpr uint32_t kMaskBytes = kSide * 4;          // 1 bit a pixel, 4-byte rows
constexpr uint32_t kDibBytes = 40 + 4 * kColors + kColorBytes;

bool MakeBmp(const Drawing& d, Bytes* out) {
    for (const Entry& e : d.legend)
        if (e.transparent)
            return Fail("bmp", "a bitmap has no transparent entries; its top-left pixel is the key");
    Bytes& b = *out;
    b.push_back('B');
    b.push_back('M');
    Put32(b, 14 + kDibBytes);
    Put32(b, 0);
    Put32(b, 14 + 40 + 4 * kColors);
    PutDib(b, d, kSide, kColorBytes);
    return true;
}

// One-image icon file: ICONDIR, one ICONDIRENTRY, then the DIB (double height: colour rows
// and AND mask) with the mask bottom-up, 1 where a pixel is transparent.
bool MakeIco(const Drawing& d, Bytes* out) {
    Bytes& b = *out;
    Put16(b, 0);
    Put16(b, 1); // icon
    Put16(b, 1); // one image
    b.push_back(kSide);
    b.push_back(kSide);
    b.push_back(kColors);
    b.push_back(0);
    Put16(b, 1); // planes
    Put16(b, 4); // bits per pixel
    Put32(b, kDibBytes + kMaskBytes);
    Put32(b, 6 + 16); // the image follows the directory
    PutDib(b, d, 2 * kSide, kColorBytes + kMaskBytes);
    for (int y = kSide - 1; y >= 0; --y) {
        uint32_t bits = 0;
        for (int x = 0; x < kSide; ++x)
            if (d.legend[IndexOf(d, d.rows[y][x])].transparent) bits |= 0x80000000u >> x;
        // Most significant bit first: the leftmost pixel is the top bit of the first byte.
        b.push_back((uint8_t)(bits >> 24));
        b.push_back((uint8_t)(bits >> 16));
        b.push_back((uint8_t)(bits >> 8));
        b.push_back((uint8_t)bits);
    }
    return true;
}

bool ReadFile(const std::string& path, Bytes* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail(path, "cannot open");
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool WriteFile(const std::string& path, const Bytes& b) {
    std::ofstream out(path, std::ios::binary);
    out.write((const char*)b.data(), (std::streamsize)b.size());
    if (!out) return Fail(path, "cannot write");
    return true;
}

int Usage() {
    fprintf(stderr, "usage: artconv bmp|ico SOURCE OUTPUT\n"
                    "       artconv bmp|ico SOURCE --check FILE\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool check = args.size() == 4 && args[2] == "--check";
    if (!(args.size() == 3 || check) || (args[0] != "bmp" && args[0] != "ico")) return Usage();
    const std::string& source = args[1];
    const std::string& target = args.back();

    Drawing d;
    Bytes made;
    if (!ParseDrawing(source, &d)) return 1;
    if (!(args[0] == "bmp" ? MakeBmp(d, &made) : MakeIco(d, &made))) return 1;

    if (!check) {
        if (!WriteFile(target, made)) return 1;
        printf("artconv: wrote %s (%zu bytes) from %s\n", target.c_str(), made.size(),
               source.c_str());
        return 0;
    }
    Bytes committed;
    if (!ReadFile(target, &committed)) return 1;
    size_t at = 0;
    while (at < made.size() && at < committed.size() && made[at] == committed[at]) ++at;
    if (at == made.size() && at == committed.size()) {
        printf("artconv: %s matches %s (%zu bytes)\n", target.c_str(), source.c_str(), made.size());
        return 0;
    }
    fprintf(stderr,
            "artconv: %s differs from what %s makes: first difference at byte %zu "
            "(%zu bytes made, %zu in the file); regenerate with: artconv %s %s %s\n",
            target.c_str(), source.c_str(), at, made.size(), committed.size(), args[0].c_str(),
            source.c_str(), target.c_str());
    return 1;
}
