// The input script: its commands, its errors, and its delivery on the
// virtual clock.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "clock.h"
#include "framebuffer.h"
#include "host_fixture.h"
#include "host_input.h"
#include "snapshot.h"
#include "video.h"
#include "tempdir.h"

namespace {

using Kind = script::Event::Kind;

// EXPECT_TRUE records a rejected script as a failure but does not stop the test, so the events
// come back even then. Callers that index the result check its size first.
std::vector<script::Event> parsed(const std::string& text) {
    std::vector<script::Event> events;
    std::string error;
    EXPECT_TRUE(script::parse(text, events, error)) << error;
    return events;
}

// Kept in a function static because the handler that fills it is a plain function with nowhere to
// hold state. The list outlives a test: entries stay until something clears it.
std::vector<std::string>& failures() {
    static std::vector<std::string> seen;
    return seen;
}
void record_failure(const std::string& why) { failures().push_back(why); }

class Script : public HostTest {
protected:
    // The script's times count from the moment of this call, so tests read the clock right beside
    // it.
    void play(const std::string& text) { script::play(parsed(text)); }
    static MouseRegs mouse() { return call(3); }
};

TEST_F(Script, EveryCommandParses) {
    const auto ev = parsed(
        "# comment\n"
        "\n"
        "key Enter\n"
        "  key e  \r\n"
        "key ?\n"
        "key KP7\n"
        "key F12\n"
        "code 0x4D00\n"
        "wait 250\n"
        "move 12 34\n"
        "press left\n"
        "wait 5\n"
        "release right\n"
        "snap /tmp/some dir/a.png\n");
    // Fourteen lines give ten events: the comment, the blank line and the two waits leave none of
    // their own.
    ASSERT_EQ(ev.size(), 10u);
    // High byte scan code, low byte character, as the BIOS returns them: Enter is scan 0x1C with
    // 0x0D, while keys without a character, such as F12, have a low byte of 0. The last one comes
    // from "code", which gives the whole value itself.
    const std::uint16_t keys[] = {0x1C0D, 0x1265, 0x353F, 0x4700, 0x8600, 0x4D00};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(ev[i].kind, Kind::Key);
        EXPECT_EQ(ev[i].code, keys[i]) << i;
        EXPECT_EQ(ev[i].time, 0u);
    }
    EXPECT_EQ(ev[0].line, 3);
    EXPECT_EQ(ev[6].kind, Kind::Move);
    EXPECT_EQ(ev[6].x, 12);
    EXPECT_EQ(ev[6].y, 34);
    // A wait is added to the time of all that follows it: the move and the press get 250, the
    // release 250 + 5 = 255.
    EXPECT_EQ(ev[6].time, 250u);
    EXPECT_EQ(ev[7].kind, Kind::Press);
    EXPECT_EQ(ev[7].button, 0);
    EXPECT_EQ(ev[8].kind, Kind::Release);
    EXPECT_EQ(ev[8].button, 1);
    EXPECT_EQ(ev[8].time, 255u);
    EXPECT_EQ(ev[9].kind, Kind::Snap);
    // The path runs to the end of the line, so a blank inside it does not split it as it would
    // other arguments.
    EXPECT_EQ(ev[9].path, "/tmp/some dir/a.png");
}

TEST_F(Script, BlanksOfEveryKindSeparateWordsAndMakeBlankLines) {
    const char* blank_lines[] = {"\f", "\v", "\r", "\r\r", " \t\f\v\r", "\f# note"};
    for (const char* blank : blank_lines) {
        const auto ev = parsed(std::string("key a\n") + blank + "\nkey b\r\r\n");
        ASSERT_EQ(ev.size(), 2u) << testing::PrintToString(blank);
        EXPECT_EQ(ev[1].code, 0x3062);
        EXPECT_EQ(ev[1].line, 3);
    }
    // Blanks before the command and after the last argument are dropped, but the one inside the
    // path stays.
    const auto ev = parsed("\vmove\f12\t34\r\r\nsnap\f/tmp/a b.png\v\r\n");
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].x, 12);
    EXPECT_EQ(ev[0].y, 34);
    EXPECT_EQ(ev[1].path, "/tmp/a b.png");
}

TEST_F(Script, NamedKeysHaveTheirPcCodes) {
    // The keypad digits give the codes of the cursor keys they share, so KP8 equals Up. A letter's
    // case changes only the low byte: "E" is 0x1245 here, where "e" is 0x1265 above.
    const std::pair<const char*, int> names[] = {
        {"Esc", 0x011B},   {"Up", 0x4800},   {"Down", 0x5000},      {"Left", 0x4B00},
        {"Right", 0x4D00}, {"Home", 0x4700}, {"End", 0x4F00},       {"PgUp", 0x4900},
        {"PgDn", 0x5100},  {"Tab", 0x0F09},  {"Space", 0x3920},     {"Backspace", 0x0E08},
        {"F1", 0x3B00},    {"F10", 0x4400},  {"F11", 0x8500},       {"KP8", 0x4800},
        {"KP9", 0x4900},   {"KP1", 0x4F00},  {"KP2", 0x5000},       {"KP3", 0x5100},
        {"E", 0x1245},     {"s", 0x1F73},    {"#", 0x0423},         {"/", 0x352F},
    };
    for (const auto& [name, code] : names) {
        const auto ev = parsed(std::string("key ") + name);
        ASSERT_EQ(ev.size(), 1u) << name;
        EXPECT_EQ(ev[0].code, code) << name;
    }
}

TEST_F(Script, AMalformedLineIsNamedByItsNumber) {
    // Besides unknown words and wrong argument counts, these hold numbers just out of form:
    // 0x10000 needs more than 16 bits, and a key of 0x0000 could not be told from the 0 that
    // bioskey(1) returns for no key.
    const char* bad[] = {
        "jump 3",        "key",           "key enter",    "key F13",     "key Enter Esc",
        "code 4D00",     "code 0x",       "code 0x10000", "code 0x0000", "code 0x12G4",
        "move 1",        "move 1 2 3",    "move a 2",     "move 1.5 2",  "press middle",
        "release",       "wait -5",       "wait 1s",      "wait",        "snap",
        "key \x7f",      "key \x01",
    };
    for (const char* line : bad) {
        std::vector<script::Event> events;
        std::string error;
        // The bad line comes third, between valid ones. The key before it parses, so the empty
        // list below shows that a failed parse hands out nothing, not even the events read up to
        // the error.
        EXPECT_FALSE(script::parse("key Esc\n# fine\n" + std::string(line) + "\nkey Esc\n", events, error))
            << line;
        EXPECT_EQ(error.rfind("line 3: ", 0), 0u) << line << " -> " << error;
        EXPECT_TRUE(events.empty());
    }
}

TEST_F(Script, AScriptThatCannotBeReadOrParsedFailsTheFirstOpen) {
    TempDir dir;
    struct Case {
        std::string file, reason;
    } cases[] = {
        {dir.write("s.txt", "key Enter\nwait 10\nkye Esc\n"), "line 3"},
        {dir / "missing.txt", "missing.txt"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(script::load(c.file, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_FALSE(script::active());

        // The headless backend reads it when it first opens, and tells the
        // program before anything is shown.
        platform_state::reset();
        std::string why;
        // The probe comes before TARNWICK_SCRIPT is set, so the script's error cannot appear until
        // the open.
        ASSERT_EQ(video::probe(why), grOk);
        host::on_failure(record_failure);
        setenv("TARNWICK_SCRIPT", c.file.c_str(), 1);
        failures().clear();
        // The open itself reports success. The bad script is told through the failure handler
        // instead, once, in the same words that script::load gave above.
        EXPECT_FALSE(video::open().failed());
        unsetenv("TARNWICK_SCRIPT");
        ASSERT_EQ(failures().size(), 1u);
        EXPECT_EQ(failures()[0], error);
    }
}

TEST_F(Script, TheScriptIsReadOnceWhateverTheOpens) {
    TempDir dir;
    // The variable stays set across both opens, so a second reading would be possible and would
    // queue the key again. The last check would then see 0x1E61 instead of 0.
    setenv("TARNWICK_SCRIPT", dir.write("s.txt", "key a\n").c_str(), 1);
    EXPECT_FALSE(video::open().failed());
    video::close();
    EXPECT_FALSE(video::open().failed()) << "a start after a game";
    unsetenv("TARNWICK_SCRIPT");
    EXPECT_EQ(bioskey(0), 0x1E61);
    EXPECT_EQ(bioskey(1), 0) << "the key came once";
}

TEST_F(Script, PollingPastTheEndFailsTheInput) {
    host::on_failure(record_failure);
    // Two ways to run out: a blocking key read with no key left, which must still return and gives
    // Esc, and mouse reads repeated after the last event. The limit of ten reads keeps the second
    // from looping forever if no failure comes.
    const std::function<void()> rounds[] = {
        [this] {
            play("key a\n");
            EXPECT_EQ(bioskey(0), 0x1E61);
            EXPECT_EQ(bioskey(0), kbd::kEsc) << "no key can come any more";
        },
        [this] {
            play("press left\nwait 50\nrelease left\n");
            for (int i = 0; i < 10 && failures().empty(); ++i) mouse();
        },
    };
    for (const auto& round : rounds) {
        failures().clear();
        round();
        // Exactly one report a round, even though the mouse round may read several times before it
        // stops.
        ASSERT_EQ(failures().size(), 1u);
        EXPECT_EQ(failures()[0], "input script ended");
        EXPECT_FALSE(script::active());
    }
}

TEST_F(Script, APauseTakesNoRealTime) {
    const auto start = std::chrono::steady_clock::now();
    const std::uint64_t t0 = host::now_ms();
    // 200 + 50 * 1000 = 50200 ms pass on the virtual clock, while the steady clock must show less
    // than 100 ms of real time.
    delay(200);
    for (int i = 0; i < 50; ++i) delay(1000);
    EXPECT_EQ(host::now_ms() - t0, 50200u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
}

TEST_F(Script, AWaitingProgramGetsEachEventAtItsTimeInOrder) {
    play("key a\nwait 100\nmove 10 20\nwait 100\nkey b\npress right\nrelease right\nwait 50\nkey c\n");
    const std::uint64_t t0 = host::now_ms();
    EXPECT_EQ(bioskey(0), 0x1E61);
    EXPECT_EQ(host::now_ms() - t0, 0u);
    // Polling without pausing is waiting: the clock moves on to each event.
    MouseRegs m = mouse();
    // There is no delay in this loop: the repeated reads alone must bring the clock to the move at
    // 100 ms, or it would never end.
    while (mouse().cx != 10) {
    }
    EXPECT_EQ(host::now_ms() - t0, 100u);
    // A blocking read carries the clock straight to the key's time, here from 100 to 200 ms.
    EXPECT_EQ(bioskey(0), 0x3062);
    EXPECT_EQ(host::now_ms() - t0, 200u);
    // A press and a release at the same time are both seen.
    while ((m = mouse()).bx == 0) {
    }
    // The right button is bit 1 of bx, so 2; the left one is bit 0.
    EXPECT_EQ(m.bx, 2);
    EXPECT_EQ(m.cx, 10);
    EXPECT_EQ(m.dx, 20);
    while (mouse().bx != 0) {
    }
    // The first poll finds no key and returns at once. Asking again with nothing new counts as
    // waiting, so the second one gets the key due at 250 ms.
    EXPECT_EQ(bioskey(1), 0);
    EXPECT_EQ(bioskey(1), 0x2E63);
    EXPECT_EQ(host::now_ms() - t0, 250u);
}

TEST_F(Script, AProgramThatPausesSeesTheStateAsOfNow) {
    // A button held while the program steps every 100 ms, as in a hold loop.
    play("move 5 5\npress left\nwait 350\nrelease left\nkey Esc\n");
    const std::uint64_t t0 = host::now_ms();
    // The press is due at 0 ms, so this loop uses up no virtual time and the steps below are
    // counted from t0.
    while (mouse().bx == 0) {
    }
    int steps = 0;
    // The reads at 0, 100, 200 and 300 ms find the button down, which makes four steps; the read
    // at 400 ms is the first after the release. A read between pauses must not jump ahead to the
    // release at 350 ms.
    while (mouse().bx != 0) {
        ++steps;
        delay(100);
    }
    EXPECT_EQ(steps, 4) << "released at 350 ms: seen after the pause that ends at 400";
    EXPECT_EQ(host::now_ms() - t0, 400u);
    EXPECT_EQ(bioskey(0), 0x011B);
}

TEST_F(Script, OneReadSeesEveryMouseCommandDueButKeysComeOneByOne) {
    play("press left\nwait 50\nmove 1 1\nmove 2 2\nmove 3 4\nrelease left\nkey a\nkey b\nmove 9 9\n"
         "press right\nrelease right\nkey Esc\n");
    EXPECT_EQ(mouse().bx, 1);
    // Everything after the wait is due at 50 ms, so from here on only the order of the commands
    // holds anything back, not the clock.
    delay(100);
    // One read takes in the three moves and the release together: only the last position, (3, 4),
    // is seen. The release need not wait, as the press was already seen by the read before.
    MouseRegs m = mouse();
    EXPECT_EQ(m.bx, 0);
    EXPECT_EQ(m.cx, 3);
    EXPECT_EQ(m.dx, 4);
    // bioskey(1) only looks at the key. It stays queued and goes on holding back the commands
    // behind it until bioskey(0) takes it.
    EXPECT_EQ(bioskey(1), 0x1E61);
    EXPECT_EQ(mouse().cx, 3) << "nothing after a key until it is taken";
    EXPECT_EQ(bioskey(0), 0x1E61);
    EXPECT_EQ(bioskey(0), 0x3062);
    // A press and its release due together: pressed to one read, then up.
    m = mouse();
    EXPECT_EQ(m.cx, 9);
    EXPECT_EQ(m.bx, 2);
    EXPECT_EQ(mouse().bx, 0);
    EXPECT_EQ(bioskey(0), 0x011B);
}

TEST_F(Script, KeysAreDeliveredOnlyOnceTheEarlierOnesAreTaken) {
    // Both keys fall due during the pause; the snapshot between them waits
    // until the first is taken and the program polls again.
    TempDir dir;
    const std::string png = dir / "s.png";
    // Without any wait all four commands are due at once, so their order alone decides when each
    // takes effect.
    play("key Down\nkey Enter\nsnap " + png + "\nkey Esc\n");
    EXPECT_EQ(bioskey(0), 0x5000);
    delay(300);
    EXPECT_EQ(bioskey(0), 0x1C0D);
    // Taking Enter does not yet run the snap behind it; the next poll does. The program thus has
    // time to draw its answer to a key before the picture is taken.
    EXPECT_FALSE(std::filesystem::exists(png));
    fb::pixels().fill(4);
    fb::pixels()[0] = 9;
    fb::touch();
    mouse();
    EXPECT_TRUE(std::filesystem::exists(png));
    EXPECT_EQ(bioskey(1), 0x011B);
}

TEST_F(Script, SnapWritesTheFramebufferIndicesWithoutThePointer) {
    TempDir dir;
    const std::string png = dir / "shot.png";
    call(0);
    call(1);
    // Puts the shown pointer's tip on the pixel checked below, so a pointer drawn into the
    // snapshot would be noticed.
    call(4, 0, 0);
    fb::pixels().fill(1);
    // The bottom row alone gets another colour, so a picture cut short or upside down would fail
    // the checks.
    for (int x = 0; x < 640; ++x) fb::pixels()[479 * 640 + x] = 14;
    fb::touch();
    play("snap " + png + "\nkey Esc\n");
    // The snap comes before Esc in the script, so once this read returns the file has been
    // written.
    EXPECT_EQ(bioskey(0), 0x011B);
    std::vector<std::uint8_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(read_indexed_png(png, px, w, h));
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 480);
    EXPECT_EQ(px[0], 1) << "the pointer's tip is at (0, 0) but not in the snapshot";
    EXPECT_EQ(px[5 * 640 + 1], 1);
    EXPECT_EQ(px[479 * 640 + 3], 14);
}

TEST_F(Script, ASnapThatCannotBeWrittenEndsTheRun) {
    host::on_failure(record_failure);
    play("snap /nonexistent-folder/x.png\nkey Enter\n");
    // Enter was due at the same time as the snap, yet the poll gives 0: the failed snap stops the
    // script before the key.
    EXPECT_EQ(bioskey(1), 0) << "nothing after it arrives";
    ASSERT_EQ(failures().size(), 1u);
    // Only the start is compared, as the reason after the colon is not fixed here.
    EXPECT_EQ(failures()[0].rfind("input script: snap /nonexistent-folder/x.png: ", 0), 0u) << failures()[0];
    failures().clear();
}

}  // namespace
