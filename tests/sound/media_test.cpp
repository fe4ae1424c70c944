// MCI media: the eleven single operations in every state of their guards, the group
// operations and the notification.
#include "tests/sound/sound_fixture.h"

#include <functional>

namespace sound_test {
namespace {

// The flags of the three media as one value, to set and compare.
struct Flags {
    // The tables fill this struct by position, so the order of the fields matters: three for MIDI,
    // three for the CD, two for the movie, then movieShown. For example {1, 0, 1, 0, 0, 0, 0, 0,
    // 1} is MIDI open and playing without a loop, the other media closed, and the movie shown.
    int midiOpen, midiLoop, midiPlaying;
    int cdOpen, cdRange, cdPlaying;
    int movieOpen, moviePlaying;
    int movieShown;
    // All nine fields take part, so an operation that disturbs another medium's flags fails its
    // row too.
    bool operator==(const Flags& o) const {
        return midiOpen == o.midiOpen && midiLoop == o.midiLoop && midiPlaying == o.midiPlaying &&
               cdOpen == o.cdOpen && cdRange == o.cdRange && cdPlaying == o.cdPlaying &&
               movieOpen == o.movieOpen && moviePlaying == o.moviePlaying &&
               movieShown == o.movieShown;
    }
};
// Lets gtest print both sides of a failed comparison in words. It has to stay in the namespace of
// Flags to be found.
std::ostream& operator<<(std::ostream& os, const Flags& f) {
    return os << "midi{open " << f.midiOpen << " loop " << f.midiLoop << " playing "
              << f.midiPlaying << "} cd{open " << f.cdOpen << " range " << f.cdRange << " playing "
              << f.cdPlaying << "} movie{open " << f.movieOpen << " playing " << f.moviePlaying
              << "} shown " << f.movieShown;
}

void SetFlags(const Flags& f) {
    MidiState.open = f.midiOpen;
    MidiState.loop = f.midiLoop;
    MidiState.playing = f.midiPlaying;
    CdState.open = f.cdOpen;
    CdState.rangeSet = f.cdRange;
    CdState.playing = f.cdPlaying;
    // The track positions are reset on each call, which is why the tables can expect "from 2 to
    // 5". A test that wants other positions must copy them in after SetFlags.
    strcpy(CdState.from, "2");
    strcpy(CdState.to, "5");
    MovieState.open = f.movieOpen;
    MovieState.playing = f.moviePlaying;
    AppState.movieShown = f.movieShown;
}
Flags GetFlags() {
    // The values are listed in the declaration order of Flags; a field moved there must be moved
    // here and in the tables as well. The positions from and to are not part of the snapshot.
    return Flags{MidiState.open,  MidiState.loop,     MidiState.playing,
                 CdState.open,    CdState.rangeSet,   CdState.playing,
                 MovieState.open, MovieState.playing, AppState.movieShown};
}

class Media : public SoundTest {};

struct Row {
    const char* name;
    // The operations take no arguments and work on the global state, so a plain function pointer
    // is enough to run them from one table.
    int (*op)();
    Flags before;
    // 1 when the operation got past its guard and sent something, 0 when the guard turned it away.
    // The guards differ: CloseMidi wants the sequence open and playing, while CloseCd and
    // CloseMovie want only an open device and send the stop even when it is already stopped.
    int result;
    std::vector<std::string> sent; // "text" or "text|notify" for the main window
    // A refused operation leaves the flags as they were, even in odd states such as closed but
    // playing. A restart without loop or range ends in a close: "RestartMidi once" goes from open
    // 1, playing 1 to 0 and 0.
    Flags after;
};

// Every state of every guard. The other media's flags stay at zero; movieShown starts at 1 so
// that CloseMovie's clearing shows.
// clang-format off
const Row kRows[] = {
    {"StopMidi closed", StopMidi, {0, 0, 0, 0, 0, 0, 0, 0, 1}, 0, {}, {0, 0, 0, 0, 0, 0, 0, 0, 1}},
    {"StopMidi closed playing", StopMidi, {0, 0, 1, 0, 0, 0, 0, 0, 1}, 0, {}, {0, 0, 1, 0, 0, 0, 0, 0, 1}},
    {"StopMidi stopped", StopMidi, {1, 0, 0, 0, 0, 0, 0, 0, 1}, 0, {}, {1, 0, 0, 0, 0, 0, 0, 0, 1}},
    {"StopMidi playing", StopMidi, {1, 0, 1, 0, 0, 0, 0, 0, 1}, 1, {"stop MIDI"}, {1, 0, 0, 0, 0, 0, 0, 0, 1}},
    {"PlayMidi closed", PlayMidi, {0, 0, 0, 0, 0, 0, 0, 0, 1}, 0, {}, {0, 0, 0, 0, 0, 0, 0, 0, 1}},
    {"PlayMidi stopped", PlayMidi, {1, 0, 0, 0, 0, 0, 0, 0, 1}, 1, {"play MIDI notify|main"}, {1, 0, 1, 0, 0, 0, 0, 0, 1}},
    {"PlayMidi playing", PlayMidi, {1, 0, 1, 0, 0, 0, 0, 0, 1}, 0, {}, {1, 0, 1, 0, 0, 0, 0, 0, 1}},
    {"RestartMidi closed", RestartMidi, {0, 1, 1, 0, 0, 0, 0, 0, 1}, 0, {}, {0, 1, 1, 0, 0, 0, 0, 0, 1}},
    {"RestartMidi stopped", RestartMidi, {1, 1, 0, 0, 0, 0, 0, 0, 1}, 0, {}, {1, 1, 0, 0, 0, 0, 0, 0, 1}},
    {"RestartMidi looping", RestartMidi, {1, 1, 1, 0, 0, 0, 0, 0, 1}, 1, {"play MIDI from 0 notify|main"}, {1, 1, 1, 0, 0, 0, 0, 0, 1}},
    {"RestartMidi once", RestartMidi, {1, 0, 1, 0, 0, 0, 0, 0, 1}, 1, {"stop MIDI", "close MIDI"}, {0, 0, 0, 0, 0, 0, 0, 0, 1}},
    {"CloseMidi closed", CloseMidi, {0, 0, 1, 0, 0, 0, 0, 0, 1}, 0, {}, {0, 0, 1, 0, 0, 0, 0, 0, 1}},
    {"CloseMidi stopped", CloseMidi, {1, 0, 0, 0, 0, 0, 0, 0, 1}, 0, {}, {1, 0, 0, 0, 0, 0, 0, 0, 1}},
    {"CloseMidi playing", CloseMidi, {1, 1, 1, 0, 0, 0, 0, 0, 1}, 1, {"stop MIDI", "close MIDI"}, {0, 1, 0, 0, 0, 0, 0, 0, 1}},
    {"StopCd closed", StopCd, {0, 0, 0, 0, 0, 1, 0, 0, 1}, 0, {}, {0, 0, 0, 0, 0, 1, 0, 0, 1}},
    {"StopCd stopped", StopCd, {0, 0, 0, 1, 0, 0, 0, 0, 1}, 0, {}, {0, 0, 0, 1, 0, 0, 0, 0, 1}},
    {"StopCd playing", StopCd, {0, 0, 0, 1, 0, 1, 0, 0, 1}, 1, {"stop cdaudio"}, {0, 0, 0, 1, 0, 0, 0, 0, 1}},
    {"PlayCd closed", PlayCd, {0, 0, 0, 0, 0, 0, 0, 0, 1}, 0, {}, {0, 0, 0, 0, 0, 0, 0, 0, 1}},
    {"PlayCd stopped", PlayCd, {0, 0, 0, 1, 0, 0, 0, 0, 1}, 1, {"play cdaudio notify|main"}, {0, 0, 0, 1, 0, 1, 0, 0, 1}},
    {"PlayCd playing", PlayCd, {0, 0, 0, 1, 0, 1, 0, 0, 1}, 0, {}, {0, 0, 0, 1, 0, 1, 0, 0, 1}},
    {"RestartCd closed", RestartCd, {0, 0, 0, 0, 1, 1, 0, 0, 1}, 0, {}, {0, 0, 0, 0, 1, 1, 0, 0, 1}},
    {"RestartCd stopped", RestartCd, {0, 0, 0, 1, 1, 0, 0, 0, 1}, 0, {}, {0, 0, 0, 1, 1, 0, 0, 0, 1}},
    {"RestartCd range", RestartCd, {0, 0, 0, 1, 1, 1, 0, 0, 1}, 1, {"play cdaudio from 2 to 5 notify|main"}, {0, 0, 0, 1, 1, 1, 0, 0, 1}},
    {"RestartCd no range", RestartCd, {0, 0, 0, 1, 0, 1, 0, 0, 1}, 1, {"stop cdaudio", "close cdaudio"}, {0, 0, 0, 0, 0, 0, 0, 0, 1}},
    {"CloseCd closed", CloseCd, {0, 0, 0, 0, 0, 1, 0, 0, 1}, 0, {}, {0, 0, 0, 0, 0, 1, 0, 0, 1}},
    {"CloseCd stopped", CloseCd, {0, 0, 0, 1, 1, 0, 0, 0, 1}, 1, {"stop cdaudio", "close cdaudio"}, {0, 0, 0, 0, 1, 0, 0, 0, 1}},
    {"CloseCd playing", CloseCd, {0, 0, 0, 1, 0, 1, 0, 0, 1}, 1, {"stop cdaudio", "close cdaudio"}, {0, 0, 0, 0, 0, 0, 0, 0, 1}},
    {"StopMovie closed", StopMovie, {0, 0, 0, 0, 0, 0, 0, 1, 1}, 0, {}, {0, 0, 0, 0, 0, 0, 0, 1, 1}},
    {"StopMovie stopped", StopMovie, {0, 0, 0, 0, 0, 0, 1, 0, 1}, 0, {}, {0, 0, 0, 0, 0, 0, 1, 0, 1}},
    {"StopMovie playing", StopMovie, {0, 0, 0, 0, 0, 0, 1, 1, 1}, 1, {"stop MOVIE"}, {0, 0, 0, 0, 0, 0, 1, 0, 1}},
    {"PlayMovie closed", PlayMovie, {0, 0, 0, 0, 0, 0, 0, 0, 1}, 0, {}, {0, 0, 0, 0, 0, 0, 0, 0, 1}},
    {"PlayMovie stopped", PlayMovie, {0, 0, 0, 0, 0, 0, 1, 0, 1}, 1, {"play MOVIE notify|main"}, {0, 0, 0, 0, 0, 0, 1, 1, 1}},
    {"PlayMovie playing", PlayMovie, {0, 0, 0, 0, 0, 0, 1, 1, 1}, 0, {}, {0, 0, 0, 0, 0, 0, 1, 1, 1}},
    {"CloseMovie closed", CloseMovie, {0, 0, 0, 0, 0, 0, 0, 1, 1}, 0, {}, {0, 0, 0, 0, 0, 0, 0, 1, 1}},
    {"CloseMovie stopped", CloseMovie, {0, 0, 0, 0, 0, 0, 1, 0, 1}, 1, {"stop MOVIE", "close MOVIE"}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"CloseMovie playing", CloseMovie, {0, 0, 0, 0, 0, 0, 1, 1, 1}, 1, {"stop MOVIE", "close MOVIE"}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
};
// clang-format on

std::vector<std::string> Sent(HWND main) {
    std::vector<std::string> out;
    // Turns the recorded calls, in order, into the form used by Row::sent. It also requires that
    // no call passed a reply buffer, so it suits the operations but not the status queries of
    // OnMciNotify.
    for (const host::MciCall& c : host::MciCalls()) {
        EXPECT_FALSE(c.hasReply) << c.command;
        EXPECT_EQ(c.replyLength, 0u) << c.command;
        EXPECT_TRUE(c.notify == nullptr || c.notify == main) << c.command;
        // The main handle must not be null here: a command sent without a window would then
        // compare equal and be marked as a notifying one.
        out.push_back(c.command + (c.notify == main ? "|main" : ""));
    }
    return out;
}

// Every command the operations send, answered with `result` (0: as an open device answers).
void AnswerAll(MCIERROR result) {
    // The texts must match the commands to the letter, including the trailing "notify", and the
    // range text depends on the positions that SetFlags writes. An operation that sends a new
    // command needs its text added here.
    const char* texts[] = {"stop MIDI",
                           "play MIDI notify",
                           "play MIDI from 0 notify",
                           "close MIDI",
                           "stop cdaudio",
                           "play cdaudio notify",
                           "close cdaudio",
                           "play cdaudio from 2 to 5 notify",
                           "stop MOVIE",
                           "play MOVIE notify",
                           "close MOVIE"};
    for (const char* t : texts)
        host::AnswerMci(t, result);
}

TEST_F(Media, EverySingleOperationInEveryStateOfItsGuard) {
    for (const Row& r : kRows) {
        SCOPED_TRACE(r.name);
        // Starts each row with an empty list of calls, so that Sent returns just this operation's
        // commands.
        host::Reset();
        AnswerAll(0);
        SetFlags(r.before);
        EXPECT_EQ(r.op(), r.result);
        EXPECT_EQ(Sent(AppState.hWnd), r.sent);
        EXPECT_EQ(GetFlags(), r.after);
    }
}

// A command that fails changes the flags as one that succeeds would; only CloseMovie looks.
TEST_F(Media, FailingCommandsStillChangeTheFlags) {
    for (const Row& r : kRows) {
        // CloseMovie's flags depend on the answers it gets, so the table's "after" column does not
        // hold for it here; it has its own test below.
        if (r.op == CloseMovie) continue;
        SCOPED_TRACE(r.name);
        host::Reset();
        AnswerAll(277); // MCIERR_HARDWARE
        SetFlags(r.before);
        // The result says that a command was sent, not that it worked. "PlayMidi stopped" still
        // returns 1 and sets playing to 1 although the device answered 277.
        EXPECT_EQ(r.op(), r.result);
        EXPECT_EQ(Sent(AppState.hWnd), r.sent);
        EXPECT_EQ(GetFlags(), r.after);
    }
}

TEST_F(Media, CloseMovieLeavesWhatFailedAndUncoversTheWindowAlways) {
    struct Case {
        MCIERROR stop, close;
        int playingAfter, openAfter;
    };
    // The two answers act independently: a failed stop leaves playing at 1 and a failed close
    // leaves open at 1. In the second case the close is sent although the stop failed, which ends
    // with open 0 and playing 1.
    const Case cases[] = {{0, 0, 0, 0}, {277, 0, 1, 0}, {0, 277, 0, 1}, {277, 277, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stop) + "/" + std::to_string(c.close));
        host::Reset();
        host::AnswerMci("stop MOVIE", c.stop);
        host::AnswerMci("close MOVIE", c.close);
        SetFlags({0, 0, 0, 0, 0, 0, 1, 1, 1});
        // The result is 1 in all four cases, so a caller cannot learn from it whether the movie
        // really closed.
        EXPECT_EQ(CloseMovie(), 1);
        EXPECT_EQ(MovieState.playing, c.playingAfter);
        EXPECT_EQ(MovieState.open, c.openAfter);
        EXPECT_EQ(AppState.movieShown, 0);
    }
}

TEST_F(Media, TheRangeCommandIsFormattedIntoItsBuffer) {
    SetFlags({0, 0, 0, 1, 1, 1, 0, 0, 0});
    // This comes after SetFlags, which would otherwise put "2" and "5" back.
    strcpy(CdState.from, "123456789012345"); // the longest positions: 59 characters
    strcpy(CdState.to, "543210987654321");
    EXPECT_EQ(RestartCd(), 1);
    const std::string text = "play cdaudio from 123456789012345 to 543210987654321 notify";
    // The fixed parts take 18 + 4 + 7 = 29 characters and the two positions 15 each, which gives
    // 59. The terminating null makes it 60 bytes in the buffer.
    EXPECT_EQ(text.size(), 59u);
    // The journal shows the format string with the length wsprintfA returned, which does not count
    // the null, followed by the finished command as it was sent.
    EXPECT_EQ(host::Journal(), (std::vector<std::string>{
                                   "wsprintfA(buf, \"play cdaudio from %s to %s notify\") = 59",
                                   Cmd(text, AppState.hWnd)}));
}

TEST_F(Media, WithNothingOpenTheGroupsSendNothingAndTheNotificationOnlyAsks) {
    PauseMedia();
    ResumeMedia();
    CloseMedia();
    // One check covers all three group calls: with the open flags at zero, none of them reaches
    // MCI.
    EXPECT_EQ(host::Journal(), std::vector<std::string>{});
    // The queries go out without regard to the open flags; it is the actions after them that are
    // guarded.
    OnMciNotify();
    EXPECT_EQ(host::Journal(),
              (std::vector<std::string>{Status("MIDI"), Status("cdaudio"), Status("MOVIE")}));
    for (const host::MciCall& c : host::MciCalls())
        EXPECT_EQ(c.replyBefore, "") << c.command;
}

TEST_F(Media, PauseAndResumeTakeEveryMediumInOrder) {
    // All three media are open and playing, with neither loop nor range set.
    SetFlags({1, 0, 1, 1, 0, 1, 1, 1, 1});
    PauseMedia();
    EXPECT_EQ(Sent(AppState.hWnd),
              (std::vector<std::string>{"stop MIDI", "stop cdaudio", "stop MOVIE"}));
    // Pausing clears the three playing flags and leaves the open ones. Resuming relies on that,
    // since the play operations require an open and stopped device.
    EXPECT_EQ(GetFlags(), (Flags{1, 0, 0, 1, 0, 0, 1, 0, 1}));
    // Drops the recorded stop commands, so that the next list holds what ResumeMedia sent. The
    // media flags outlive the reset, and ResumeMedia works from them.
    host::Reset();
    ResumeMedia();
    EXPECT_EQ(Sent(AppState.hWnd),
              (std::vector<std::string>{"play MIDI notify|main", "play cdaudio notify|main",
                                        "play MOVIE notify|main"}));
    // Resuming plays whatever is open, and the flags are back to the values the test began with.
    EXPECT_EQ(GetFlags(), (Flags{1, 0, 1, 1, 0, 1, 1, 1, 1}));
}

TEST_F(Media, CloseAfterPauseClosesTheCdAndLeavesThePausedSequenceAndTheMovie) {
    SetFlags({1, 0, 1, 1, 0, 1, 1, 1, 1});
    PauseMedia();
    host::Reset();
    CloseMedia();
    EXPECT_EQ(Sent(AppState.hWnd), (std::vector<std::string>{"stop cdaudio", "close cdaudio"}));
    // Pausing set MIDI's playing flag to 0, so CloseMidi's guard refuses and the sequence stays
    // open. CloseCd asks only for an open device and goes through. The movie is not touched by
    // CloseMedia.
    EXPECT_EQ(GetFlags(), (Flags{1, 0, 0, 0, 0, 0, 1, 0, 1}));
    // Playing: MIDI and CD closed, the movie still not.
    SetFlags({1, 0, 1, 1, 0, 1, 1, 1, 1});
    // The same call with everything still playing: now CloseMidi's guard passes too, so MIDI is
    // stopped and closed ahead of the CD.
    host::Reset();
    CloseMedia();
    EXPECT_EQ(Sent(AppState.hWnd), (std::vector<std::string>{"stop MIDI", "close MIDI",
                                                             "stop cdaudio", "close cdaudio"}));
    EXPECT_EQ(GetFlags(), (Flags{0, 0, 0, 0, 0, 0, 1, 1, 1}));
}

TEST_F(Media, TheReplyBufferIsClearedOnceAndCarriedFromQueryToQuery) {
    struct Case {
        const char* midi; // reply to "status MIDI mode", null: nothing written
        const char* cd;
        const char* movie;
        // The first entry is empty in every case because the buffer is cleared before the first
        // query. The later entries show what the preceding query left behind.
        std::vector<std::string> before; // the buffer as each query found it
        std::vector<std::string> acted;  // commands after the queries
    };
    // A reply that is not overwritten counts again for the next medium. In the third case the
    // first two queries write nothing, so only the movie sees "stopped". In the last one "st" is
    // enough to restart the CD while "seeking" does nothing for MIDI: the full word is not needed,
    // but its first letter is not sufficient.
    const Case cases[] = {
        // "stopped" for MIDI alone: the two queries that write nothing read it again.
        {"stopped",
         nullptr,
         nullptr,
         {"", "stopped", "stopped"},
         {"play MIDI from 0 notify|main", "play cdaudio from 2 to 5 notify|main", "stop MOVIE",
          "close MOVIE"}},
        {"playing",
         "stopped",
         "playing",
         {"", "playing", "stopped"},
         {"play cdaudio from 2 to 5 notify|main"}},
        {nullptr, nullptr, "stopped", {"", "", ""}, {"stop MOVIE", "close MOVIE"}},
        {"seeking",
         "st",
         "paused",
         {"", "seeking", "st"},
         {"play cdaudio from 2 to 5 notify|main"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before[1] + "/" + c.before[2]);
        host::Reset();
        // A query answered without a reply leaves the buffer as it was.
        auto answer = [](const char* q, const char* r) {
            // A null reply in the table is scripted as an error without text, which leaves the
            // buffer alone. An empty string would instead overwrite what the previous query had
            // written.
            if (r)
                host::AnswerMci(q, 0, r);
            else
                host::AnswerMci(q, MCIERR_INVALID_DEVICE_NAME);
        };
        answer("status MIDI mode", c.midi);
        answer("status cdaudio mode", c.cd);
        answer("status MOVIE mode", c.movie);
        // With every flag at 1, a medium taken as stopped shows it by its command: MIDI plays from
        // 0 because of the loop, the CD repeats its range, and the movie is stopped and closed.
        SetFlags({1, 1, 1, 1, 1, 1, 1, 1, 1});
        OnMciNotify();
        const auto& calls = host::MciCalls();
        // Stops the test if fewer than three calls were made, since the three queries are expected
        // in any case.
        ASSERT_GE(calls.size(), 3u);
        std::vector<std::string> before, acted;
        for (size_t i = 0; i < calls.size(); ++i) {
            // A prefix test: rfind with position 0 can match only at the very start of the
            // command.
            bool status = calls[i].command.rfind("status ", 0) == 0;
            if (status) {
                EXPECT_TRUE(calls[i].hasReply);
                // The queries pass a 32-byte reply buffer and no window, so asking for the mode
                // does not itself cause another notification.
                EXPECT_EQ(calls[i].replyLength, 32u);
                EXPECT_EQ(calls[i].notify, nullptr);
                before.push_back(calls[i].replyBefore);
            } else {
                // Queries and actions are gathered in separate lists, so how they interleave is
                // not visible here; the next test looks at that.
                acted.push_back(calls[i].command + (calls[i].notify ? "|main" : ""));
            }
        }
        EXPECT_EQ(before, c.before);
        EXPECT_EQ(acted, c.acted);
    }
}

TEST_F(Media, ANotificationQueriesInOrderAndActsBetweenTheQueries) {
    host::AnswerMci("status MIDI mode", 0, "stopped");
    host::AnswerMci("status cdaudio mode", 0, "playing");
    host::AnswerMci("status MOVIE mode", 0, "playing");
    // MIDI is open and playing without a loop, so the reply "stopped" leads to a close instead of
    // a replay. The other two are closed and are merely asked.
    SetFlags({1, 0, 1, 0, 0, 0, 0, 0, 0});
    OnMciNotify();
    // The stop and close of MIDI must stand before the query for the CD. This shows that each
    // reply is acted on before the next query can replace it in the shared buffer.
    EXPECT_EQ(host::JournalWith("mciSendStringA("),
              (std::vector<std::string>{Status("MIDI"), Cmd("stop MIDI"), Cmd("close MIDI"),
                                        Status("cdaudio"), Status("MOVIE")}));
}

// The stand-in with nothing open answers as Wine 8 was seen to: the reply emptied.
TEST_F(Media, StandInAnswersQueriesToClosedMediaAsWineDoes) {
    struct Case {
        const char* command;
        MCIERROR result;
    };
    const Case cases[] = {{"status MIDI mode", MCIERR_EXTENSION_NOT_FOUND},
                          {"status cdaudio mode", MCIERR_CANNOT_LOAD_DRIVER},
                          {"status MOVIE mode", MCIERR_EXTENSION_NOT_FOUND}};
    for (const Case& c : cases) {
        // Declared inside the loop so that every query starts with a filled buffer; otherwise the
        // second one could not show that it was emptied.
        char reply[32] = "carried";
        EXPECT_EQ(mciSendStringA(c.command, reply, sizeof reply, nullptr), c.result) << c.command;
        EXPECT_STREQ(reply, "") << c.command;
    }
    char reply[32] = "carried";
    // The carried-buffer cases above rest on this behaviour: a scripted error without a reply must
    // not clear the buffer, unlike the unscripted answers just checked.
    host::AnswerMci("status MIDI mode", MCIERR_INVALID_DEVICE_NAME);
    EXPECT_EQ(mciSendStringA("status MIDI mode", reply, sizeof reply, nullptr),
              (MCIERROR)MCIERR_INVALID_DEVICE_NAME);
    EXPECT_STREQ(reply, "carried") << "scripted without a reply: left alone";
    host::AnswerMci("status MOVIE mode", 0, "stopped and more than thirty-two characters");
    // A size of 8 leaves room for seven characters and the null, which is exactly "stopped".
    EXPECT_EQ(mciSendStringA("status MOVIE mode", reply, 8, nullptr), 0u);
    EXPECT_STREQ(reply, "stopped") << "cut to the buffer";
}

} // namespace
} // namespace sound_test
