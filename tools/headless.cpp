// The headless runner: the real start-up and frame loop on the stand-in's virtual clock, with
// the screen written out as PNG files or matched against a screenshot of the Windows build.
//
// Frames are watched from outside: the pacing loop runs frame k at start + k * 50 ms, so an
// action scheduled half an interval later sees frame k on screen. The run ends as a user ends
// it, with a key pressed and released, and the program closes itself through its own input.
#include "app/shell.h"
#include "platform/host/hostctl.h"
#include "tools/frame_match.h"
#include "tools/image_read.h"
#include "tools/png.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr DWORD kFrameMs = 50; // the saver's 20 frames a second
constexpr int kDesktopWidth = 1024;
constexpr int kDesktopHeight = 768;
constexpr int kCloseKey = VK_SPACE;    // any key but Escape: the release path, not the quit key
constexpr int kCloseWithinFrames = 10; // after the key's release
constexpr int kMaxFrames = 100000;
constexpr size_t kMaxAnimationFrames = 600; // ~550 MB of RGB before compression

enum ExitCode {
    kExitOk = 0,
    kExitNoMatch = 1,
    kExitUsage = 2,      // bad arguments, unreadable screenshot, unwritable output
    kExitMisbehaved = 3, // ended early, did not close, left objects alive, frames off schedule
};

const char kUsage[] =
    "usage: saver_headless [--frames N] [--depth 8|16|24|32] [--out DIR] [--every K]\n"
    "                      [--animate FILE.png]\n"
    "       saver_headless --match SHOT.png|SHOT.ppm --max-frames N [--region X,Y,W,H]\n"
    "                      [--depth 8|16|24|32] [--tolerance T] [--threshold P] [--fit]\n"
    "\n"
    "Runs the screen saver (/s) on the stand-in with a 1024x768 desktop of the given depth\n"
    "(default 16) for N frames (default 100), then presses and releases a key. Its screen\n"
    "is the display mode the program sets: 640x480 in the desktop's depth, or 320x240x8\n"
    "for saver_headless_modex (the Mode X build).\n"
    "  --out DIR          write frames as DIR/frame_0001.png ...\n"
    "  --every K          keep only every K-th frame (K, 2K, ...) for --out and --animate\n"
    "  --animate FILE     one animated PNG of the kept frames, 50 ms * K a frame\n"
    "  --match SHOT       find the frame the screenshot shows (PNG or binary PPM); the\n"
    "                     saver's screen is the whole shot when sizes agree, else the\n"
    "                     --region given, else searched for; the run stops at the\n"
    "                     first frame that matches exactly\n"
    "  --tolerance T      per-channel colour difference still counted as equal (default 8)\n"
    "  --threshold P      differing pixels a match may have (default 256)\n"
    "  --fit              the shot is a window of the hack: each frame is fitted into the\n"
    "                     shot's size as the hack shows it (aspect kept, nearest neighbour,\n"
    "                     centred, black around) and compared with the whole shot\n"
    "exit: 0 done (or matched), 1 no frame matched, 2 bad arguments or files, 3 the program\n"
    "misbehaved (ended early, did not close, left objects alive)\n";

struct Options {
    int depth = 16;
    int frames = 100;
    int every = 1;
    std::string outDir;
    std::string animate;
    std::string match;
    bool haveRegion = false;
    int region[4] = {0, 0, 0, 0};
    int tolerance = 8;
    long threshold = 256;
    bool fit = false;
};

struct Best {
    int frame = 0; // 0: none yet
    int x = 0;
    int y = 0;
    long differing = 0;
};

// Everything the scheduled actions and the exit check share.
struct Run {
    Options opt;
    DWORD start = 0;
    int captured = 0;
    bool closing = false; // the key went down
    DWORD keyUpAt = 0;
    std::string failure; // set by a capture: stop and report
    int failureCode = kExitOk;
    std::string screen; // "640x480 at 16 bits", from the first frame
    int written = 0;
    std::vector<RgbImage> animation;
    RgbImage shot;
    Best best, second;
    bool exact = false;    // a frame matched pixel for pixel: no later one can do better
    bool finished = false; // main got through the run; the exit check may report
    int exitCode = kExitOk;
    std::string summary;
};
// Built before every other static and so destroyed after them: the exit check below reads it
// once static termination has released the program's objects.
__attribute__((init_priority(101))) Run run;

[[noreturn]] void Usage(const std::string& problem) {
    fprintf(stderr, "saver_headless: %s\n\n%s", problem.c_str(), kUsage);
    exit(kExitUsage);
}

int ParseInt(const std::string& option, const char* text, int low, int high) {
    errno = 0;
    char* end = nullptr;
    long v = strtol(text, &end, 10);
    if (errno || end == text || *end || v < low || v > high)
        Usage(option + " wants a whole number from " + std::to_string(low) + " to " +
              std::to_string(high) + ", not \"" + text + "\"");
    return (int)v;
}

void ParseRegion(const char* text, int out[4]) {
    std::string s = text;
    size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        size_t comma = s.find(',', at);
        if ((i < 3) != (comma != std::string::npos)) Usage("--region wants X,Y,W,H");
        std::string part = s.substr(at, i < 3 ? comma - at : std::string::npos);
        out[i] = ParseInt("--region", part.c_str(), i < 2 ? 0 : 1, kImageMaxSide);
        at = comma + 1;
    }
}

Options ParseArgs(int argc, char** argv) {
    Options o;
    bool haveFrames = false, haveMaxFrames = false, haveEvery = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            fputs(kUsage, stdout);
            exit(kExitOk);
        }
        if (arg == "--fit") {
            o.fit = true;
            continue;
        }
        std::string value;
        size_t eq = arg.find('=');
        if (arg.compare(0, 2, "--") == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        } else if (arg.compare(0, 2, "--") == 0) {
            if (i + 1 >= argc) Usage(arg + " wants a value");
            value = argv[++i];
        } else {
            Usage("unexpected argument \"" + arg + "\"");
        }
        const char* v = value.c_str();
        if (arg == "--frames") {
            o.frames = ParseInt(arg, v, 1, kMaxFrames);
            haveFrames = true;
        } else if (arg == "--max-frames") {
            o.frames = ParseInt(arg, v, 1, kMaxFrames);
            haveMaxFrames = true;
        } else if (arg == "--depth") {
            o.depth = ParseInt(arg, v, 8, 32);
            if (o.depth != 8 && o.depth != 16 && o.depth != 24 && o.depth != 32)
                Usage("--depth is 8, 16, 24 or 32");
        } else if (arg == "--every") {
            o.every = ParseInt(arg, v, 1, kMaxFrames);
            haveEvery = true;
        } else if (arg == "--out") {
            if (value.empty()) Usage("--out wants a directory");
            o.outDir = value;
        } else if (arg == "--animate") {
            if (value.empty()) Usage("--animate wants a file name");
            o.animate = value;
        } else if (arg == "--match") {
            if (value.empty()) Usage("--match wants a screenshot");
            o.match = value;
        } else if (arg == "--region") {
            ParseRegion(v, o.region);
            o.haveRegion = true;
        } else if (arg == "--tolerance") {
            o.tolerance = ParseInt(arg, v, 0, 255);
        } else if (arg == "--threshold") {
            o.threshold = ParseInt(arg, v, 0, INT_MAX);
        } else {
            Usage("unknown option " + arg);
        }
    }
    if (!o.match.empty()) {
        if (!haveMaxFrames) Usage("--match wants --max-frames N");
        if (haveFrames) Usage("--match takes --max-frames, not --frames");
        if (!o.outDir.empty() || !o.animate.empty() || haveEvery)
            Usage("--match does not write frames (--out, --animate, --every)");
        if (o.fit && o.haveRegion) Usage("--fit compares the whole shot: no --region");
    } else {
        if (o.fit) Usage("--fit belongs to --match");
        if (haveMaxFrames) Usage("--max-frames belongs to --match; use --frames");
        if (o.haveRegion) Usage("--region belongs to --match");
    }
    if (!o.animate.empty()) {
        size_t kept = (size_t)(o.frames / o.every);
        if (kept == 0) Usage("--animate: no frame is kept (--every is larger than --frames)");
        if (kept > kMaxAnimationFrames)
            Usage("--animate keeps at most " + std::to_string(kMaxAnimationFrames) +
                  " frames; raise --every");
    }
    return o;
}

RgbImage ToRgb(const host::Image& screen) {
    RgbImage out;
    out.width = screen.width;
    out.height = screen.height;
    out.rgb.resize((size_t)screen.width * (size_t)screen.height * 3);
    uint8_t* p = out.rgb.data();
    for (int y = 0; y < screen.height; ++y)
        for (int x = 0; x < screen.width; ++x) {
            COLORREF c = screen.Color(x, y);
            *p++ = GetRValue(c);
            *p++ = GetGValue(c);
            *p++ = GetBValue(c);
        }
    return out;
}

DWORD CaptureTime(int frame) {
    return run.start + (DWORD)frame * kFrameMs + kFrameMs / 2;
}

void ScheduleCapture(int frame);

// The user ends the run: a key down now, up one frame later. A program that is still running
// well after that is stopped here, since its loop would otherwise never end.
void PressCloseKey() {
    run.closing = true;
    host::SetKey(kCloseKey, true);
    run.keyUpAt = host::Time() + kFrameMs;
    host::At(run.keyUpAt, [] { host::SetKey(kCloseKey, false); });
    host::At(run.keyUpAt + kCloseWithinFrames * kFrameMs, [] {
        fprintf(stderr,
                "saver_headless: the program was still running %d frames after the key was "
                "released (at %u ms); stopped\n",
                kCloseWithinFrames, (unsigned)host::Time());
        fflush(stderr);
        _exit(kExitMisbehaved);
    });
}

void Fail(int code, const std::string& text) {
    if (run.failure.empty()) {
        run.failure = text;
        run.failureCode = code;
    }
}

void MatchFrame(int frame, const RgbImage& screenImage) {
    const Options& o = run.opt;
    const RgbImage image =
        o.fit ? FitFrame(screenImage, run.shot.width, run.shot.height) : screenImage;
    const long pixels = (long)image.width * image.height;
    // Only a result better than the runner-up is worth counting in full.
    const long limit = run.second.frame ? run.second.differing : pixels;
    FramePlacement p;
    if (o.haveRegion || (run.shot.width == image.width && run.shot.height == image.height)) {
        int x = o.haveRegion ? o.region[0] : 0, y = o.haveRegion ? o.region[1] : 0;
        if (o.haveRegion && (o.region[2] != image.width || o.region[3] != image.height))
            return Fail(kExitUsage, "--region is " + std::to_string(o.region[2]) + "x" +
                                        std::to_string(o.region[3]) + " but the screen is " +
                                        run.screen);
        if (x + image.width > run.shot.width || y + image.height > run.shot.height)
            return Fail(kExitUsage, "--region does not lie inside the " +
                                        std::to_string(run.shot.width) + "x" +
                                        std::to_string(run.shot.height) + " screenshot");
        long d = CountDiffering(run.shot, x, y, image, o.tolerance, limit);
        p = FramePlacement{d <= limit, x, y, d};
    } else {
        if (run.shot.width < image.width || run.shot.height < image.height)
            return Fail(kExitUsage, "the screenshot (" + std::to_string(run.shot.width) + "x" +
                                        std::to_string(run.shot.height) +
                                        ") is smaller than the screen, " + run.screen);
        p = SearchFrame(run.shot, image, o.tolerance, limit);
    }
    if (!p.found) return;
    Best b{frame, p.x, p.y, p.differing};
    if (!run.best.frame || b.differing < run.best.differing) {
        run.second = run.best;
        run.best = b;
    } else {
        run.second = b;
    }
    if (run.best.differing == 0) run.exact = true;
}

void KeepFrame(int frame, const RgbImage& image) {
    const Options& o = run.opt;
    if (frame % o.every != 0) return;
    if (!o.outDir.empty()) {
        char name[32];
        snprintf(name, sizeof name, "frame_%04d.png", frame);
        std::string path = (std::filesystem::path(o.outDir) / name).string();
        if (!WritePng(path, image)) return Fail(kExitUsage, "cannot write " + path);
        ++run.written;
    }
    if (!o.animate.empty()) run.animation.push_back(image);
}

void Capture(int frame) {
    // The journal since the previous capture must hold exactly this frame's flip; anything
    // else means the frames no longer run where this schedule expects them.
    size_t flips = host::JournalWith("IDirectDrawSurface::Flip(").size();
    host::ClearJournal();
    if (flips != 1) {
        Fail(kExitMisbehaved, "at " + std::to_string(host::Time()) + " ms, " +
                                  std::to_string(flips) + " frames were presented since frame " +
                                  std::to_string(frame - 1) + " (one expected every " +
                                  std::to_string(kFrameMs) + " ms)");
        return PressCloseKey();
    }
    host::Image screen = host::ScreenImage();
    if (run.screen.empty())
        run.screen = std::to_string(screen.width) + "x" + std::to_string(screen.height) + " at " +
                     std::to_string(screen.bpp) + " bits";
    RgbImage image = ToRgb(screen);
    run.captured = frame;
    if (run.opt.match.empty())
        KeepFrame(frame, image);
    else
        MatchFrame(frame, image);

    if (run.failure.empty() && !run.exact && frame < run.opt.frames)
        ScheduleCapture(frame + 1);
    else
        PressCloseKey();
}

void ScheduleCapture(int frame) {
    host::At(CaptureTime(frame), [frame] { Capture(frame); });
}

std::string Trimmed(std::string line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return line;
}

std::string OneLine(const std::string& cp932) {
    return Trimmed(host::Utf8FromCp932(cp932)); // the terminal wants UTF-8
}

void ReportProgramTexts() {
    for (const auto& box : host::MessageBoxes())
        fprintf(stderr, "  message box \"%s\": %s\n", box.shownCaption.c_str(),
                Trimmed(box.shownText).c_str());
    const auto& debug = host::DebugOutput();
    size_t from = debug.size() > 10 ? debug.size() - 10 : 0;
    for (size_t i = from; i < debug.size(); ++i)
        fprintf(stderr, "  debug: %s\n", OneLine(debug[i]).c_str());
}

std::string MatchSummary() {
    const Options& o = run.opt;
    if (!run.best.frame)
        return "no frame of " + std::to_string(run.captured) + " fits " + o.match + " (tolerance " +
               std::to_string(o.tolerance) + ")";
    char text[512];
    snprintf(text, sizeof text,
             "best frame %d at %d,%d: %ld pixels differ (tolerance %d, threshold %ld)%s",
             run.best.frame, run.best.x, run.best.y, run.best.differing, o.tolerance, o.threshold,
             run.best.differing <= o.threshold ? "" : ": no match");
    std::string s = text;
    if (run.exact && run.captured < o.frames) s += ", exact, so no later frame was looked at";
    if (run.second.frame)
        s += "; next best frame " + std::to_string(run.second.frame) + ": " +
             std::to_string(run.second.differing);
    return s;
}

// Runs after static termination has destroyed the device objects (this object is built
// before every other static but `run`, so it goes after them): only then is everything
// released.
struct ExitCheck {
    ExitCheck() = default;
    ExitCheck(const ExitCheck&) = delete;
    ExitCheck& operator=(const ExitCheck&) = delete;
    ~ExitCheck() {
        if (!run.finished) return;
        std::vector<std::string> alive = host::LiveObjectList();
        if (alive.empty()) {
            printf("saver_headless: %s; nothing left alive\n", run.summary.c_str());
            fflush(stdout);
            return;
        }
        printf("saver_headless: %s\n", run.summary.c_str());
        fprintf(stderr, "saver_headless: left alive after the program ended:");
        for (const auto& o : alive)
            fprintf(stderr, " %s", o.c_str());
        fprintf(stderr, "\n");
        fflush(stdout);
        fflush(stderr);
        _exit(kExitMisbehaved);
    }
};
__attribute__((init_priority(101))) ExitCheck exitCheck;

} // namespace

int main(int argc, char** argv) {
    run.opt = ParseArgs(argc, argv);
    const Options& o = run.opt;
    if (!o.match.empty()) {
        std::string error;
        if (!ReadImageFile(o.match, &run.shot, &error)) {
            fprintf(stderr, "saver_headless: %s\n", error.c_str());
            return kExitUsage;
        }
    }
    if (!o.outDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(o.outDir, ec);
        if (ec) {
            fprintf(stderr, "saver_headless: cannot make %s: %s\n", o.outDir.c_str(),
                    ec.message().c_str());
            return kExitUsage;
        }
    }

    host::SetDesktop(kDesktopWidth, kDesktopHeight, o.depth);
    host::SetCommandLine({"/s"});
    run.start = host::Time();
    ScheduleCapture(1);
    host::ClearJournal();
    int result = WinMain(host::Instance(), nullptr, const_cast<LPSTR>("/s"), SW_SHOWNORMAL);
    const DWORD endedAt = host::Time() - run.start;

    run.exitCode = kExitOk;
    if (!run.failure.empty()) {
        fprintf(stderr, "saver_headless: %s\n", run.failure.c_str());
        run.exitCode = run.failureCode;
    } else if (!run.closing) {
        fprintf(stderr,
                "saver_headless: the program ended on its own at %u ms, after %d of %d frames\n",
                (unsigned)endedAt, run.captured, o.frames);
        ReportProgramTexts();
        run.exitCode = kExitMisbehaved;
    }
    if (result != 0) {
        fprintf(stderr, "saver_headless: WinMain returned %d (always 0 expected)\n", result);
        run.exitCode = kExitMisbehaved;
    }

    if (!o.animate.empty() && !run.animation.empty()) {
        if (!WriteAnimatedPng(o.animate, run.animation, (int)(kFrameMs * (DWORD)o.every))) {
            fprintf(stderr, "saver_headless: cannot write %s\n", o.animate.c_str());
            if (run.exitCode == kExitOk) run.exitCode = kExitUsage;
        }
    }

    std::string summary = run.screen.empty()
                              ? std::string("no frame")
                              : std::to_string(run.captured) + " frames of " + run.screen;
    summary += " (desktop " + std::to_string(kDesktopWidth) + "x" + std::to_string(kDesktopHeight) +
               "x" + std::to_string(o.depth) + ")";
    if (!o.match.empty()) {
        summary += ", " + MatchSummary();
        if (run.exitCode == kExitOk && (!run.best.frame || run.best.differing > o.threshold))
            run.exitCode = kExitNoMatch;
    } else {
        if (!o.outDir.empty())
            summary += ", " + std::to_string(run.written) + " written to " + o.outDir;
        if (!o.animate.empty())
            summary += ", " + std::to_string(run.animation.size()) + " animated in " + o.animate;
    }
    if (run.closing)
        summary += "; key down after frame " + std::to_string(run.captured) +
                   ", up after the next, WinMain returned at " + std::to_string(endedAt) + " ms";
    run.summary = summary;
    run.finished = true;
    return run.exitCode;
}
