// The stand-in's own machinery: journal, faults, clock.
#include "tests/support/fixture.h"
#include "tests/support/text.h"

#include <cstdlib>

using testing_support::Cp932;

// The clock's own machinery, to the millisecond: a 1 ms timer period in force, as the saver
// holds one while it runs (the timer's ticks have tests of their own).
class StandInCore : public HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        ASSERT_EQ(timeBeginPeriod(1), (MMRESULT)TIMERR_NOERROR);
        host::ClearJournal();
    }
};

TEST_F(StandInCore, ScheduledActionsRunInTimeOrderAsTheClockAdvances) {
    std::vector<int> order;
    host::SetTime(100);
    host::At(130, [&] { order.push_back(2); });
    host::At(110, [&] { order.push_back(1); });
    host::At(500, [&] { order.push_back(3); });
    Sleep(50);
    EXPECT_EQ(host::Time(), 150u);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(StandInCore, ClockWrapsAtTwoToTheThirtyTwo) {
    host::SetTime(0xFFFFFFF0u);
    bool ran = false;
    host::At(0x10, [&] { ran = true; });
    Sleep(0x30);
    EXPECT_TRUE(ran);
    EXPECT_EQ(timeGetTime(), 0x20u);
}

TEST_F(StandInCore, JournalingOffRecordsNothingUntilReset) {
    Sleep(1);
    host::SetJournaling(false);
    Sleep(2);
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    EXPECT_EQ(host::Journal(), (std::vector<std::string>{"Sleep(1)"}));
    EXPECT_EQ(host::Time(), 3u) << "the calls still happen";
    EXPECT_EQ(count.QuadPart, 3000) << "a microsecond a count";
    host::Reset();
    Sleep(4);
    EXPECT_EQ(host::Journal(), (std::vector<std::string>{"Sleep(4)"}));
}

TEST_F(StandInCore, FaultsFireWithTheJournalOffAsWithItOn) {
    for (bool journal : {true, false}) {
        host::Reset();
        host::SetJournaling(journal);
        host::FailCall("GetCursorPos", FALSE, 2);
        host::FailCall("ClipCursor", FALSE, 1, true);
        POINT p;
        EXPECT_TRUE(GetCursorPos(&p));
        EXPECT_FALSE(GetCursorPos(&p)) << "the second call";
        EXPECT_TRUE(GetCursorPos(&p));
        EXPECT_FALSE(ClipCursor(nullptr));
        EXPECT_FALSE(ClipCursor(nullptr)) << "persistent";
        EXPECT_EQ(host::FaultsPending(), 1);
        host::ClearFaults();
        EXPECT_EQ(host::FaultsPending(), 0);
        EXPECT_TRUE(ClipCursor(nullptr));
        EXPECT_EQ(host::Journal().size(), journal ? 6u : 0u);
    }
}

TEST_F(StandInCore, RandFollowsTheWindowsRuntimeSequence) {
    // Seed 1, x = x * 214013 + 2531011, result bits 16..30.
    EXPECT_EQ(rand(), 41);
    EXPECT_EQ(rand(), 18467);
    EXPECT_EQ(rand(), 6334);
}

// d3drm.dll: one module however often it is loaded, its Direct3DRMCreate the stand-in's own,
// alive until its last FreeLibrary.
TEST_F(StandInCore, TheRetainedModeLibraryIsOneModuleUntilItsLastFree) {
    const int before = host::LiveObjects();
    HMODULE first = LoadLibraryA("d3drm.dll");
    HMODULE again = LoadLibraryA("D3DRM.DLL");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(again, first);
    EXPECT_EQ(host::LiveObjects(), before + 1);
    FARPROC proc = GetProcAddress(first, "Direct3DRMCreate");
    ASSERT_NE(proc, nullptr);
    typedef HRESULT (*Create)(IDirect3DRM**);
    IDirect3DRM* rm = nullptr;
    EXPECT_EQ(reinterpret_cast<Create>(reinterpret_cast<void (*)()>(proc))(&rm), D3DRM_OK);
    ASSERT_NE(rm, nullptr);
    rm->Release();
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_EQ(host::LiveObjects(), before + 1) << "one load is left";
    EXPECT_TRUE(FreeLibrary(again));
    EXPECT_EQ(host::LiveObjects(), before);
    EXPECT_EQ(host::Journal(),
              (std::vector<std::string>{
                  "LoadLibraryA(\"d3drm.dll\")", "LoadLibraryA(\"D3DRM.DLL\")",
                  "GetProcAddress(hmod#1, \"Direct3DRMCreate\")", "Direct3DRMCreate()",
                  "IDirect3DRM::Release()", "FreeLibrary(hmod#1)", "FreeLibrary(hmod#1)"}));
    EXPECT_FALSE(FreeLibrary(first));
    EXPECT_EQ(host::JournalWith("host: FreeLibrary").size(), 1u);
}

TEST_F(StandInCore, AnAbsentOrFailingRetainedModeLibraryGivesNull) {
    host::SetLibraryPresent("d3drm.dll", false); // Windows since Vista
    EXPECT_EQ(LoadLibraryA("d3drm.dll"), nullptr);
    host::SetLibraryPresent("d3drm.dll", true);
    host::FailCall("LoadLibraryA", 0);
    EXPECT_EQ(LoadLibraryA("d3drm.dll"), nullptr);
    EXPECT_EQ(host::LiveObjects(), 0);
    HMODULE module = LoadLibraryA("d3drm.dll");
    ASSERT_NE(module, nullptr);
    host::FailCall("GetProcAddress", 0);
    EXPECT_EQ(GetProcAddress(module, "Direct3DRMCreate"), nullptr);
    EXPECT_NE(GetProcAddress(module, "Direct3DRMCreate"), nullptr);
    EXPECT_DEATH(GetProcAddress(module, "Direct3DRMCreateEx"), "is not modelled");
    EXPECT_DEATH(LoadLibraryA("d3dim.dll"), "is not modelled");
    EXPECT_TRUE(FreeLibrary(module));
    host::SetLibraryPresent("d3drm.dll", false);
    host::Reset();
    EXPECT_NE(LoadLibraryA("d3drm.dll"), nullptr) << "present again after Reset";
}

TEST(Cp932, ConvertsJapaneseText) {
    EXPECT_EQ(Cp932(u8"メッセージ"), "\x83\x81\x83\x62\x83\x5A\x81\x5B\x83\x57");
}
