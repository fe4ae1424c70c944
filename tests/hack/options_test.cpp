// The hack's command line: XScreenSaver's conventions.
#include "hack/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using hack::Where;

bool Parse(std::vector<std::string> args, hack::Options* o, std::string* problem = nullptr) {
    args.insert(args.begin(), "hanerukao");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    std::string ignored;
    return hack::ParseOptions((int)argv.size(), argv.data(), o, problem ? problem : &ignored);
}

TEST(HackOptions, ChooseTheWindowAsAHackDoes) {
    const struct {
        std::vector<std::string> args;
        Where where;
        unsigned long id;
    } cases[] = {
        {{}, Where::OwnWindow, 0},
        {{"-window"}, Where::OwnWindow, 0},
        {{"--root"}, Where::Root, 0},
        {{"-root"}, Where::Root, 0},
        {{"-window-id", "0x1a00005"}, Where::WindowId, 0x1a00005},
        {{"--window-id", "27262981"}, Where::WindowId, 27262981},
        // The settings program appends -window-id to the --root command line: it wins.
        {{"--root", "--window-id", "0x400002"}, Where::WindowId, 0x400002},
        {{"-window-id", "0x400002", "-root"}, Where::WindowId, 0x400002},
        {{"-root", "-window"}, Where::Root, 0},
    };
    for (const auto& c : cases) {
        hack::Options o;
        ASSERT_TRUE(Parse(c.args, &o)) << ::testing::PrintToString(c.args);
        EXPECT_EQ(o.where, c.where) << ::testing::PrintToString(c.args);
        EXPECT_EQ(o.windowId, c.id) << ::testing::PrintToString(c.args);
    }
}

TEST(HackOptions, TakeBothFormsOfTheOtherOptions) {
    hack::Options o;
    ASSERT_TRUE(Parse({"--fps", "-verbose", "--display", ":7"}, &o));
    EXPECT_TRUE(o.fps);
    EXPECT_TRUE(o.verbose);
    EXPECT_EQ(o.display, ":7");
    ASSERT_TRUE(Parse({"-fps", "--verbose", "-display", ":8"}, &o));
    EXPECT_TRUE(o.fps && o.verbose);
    EXPECT_EQ(o.display, ":8");
    ASSERT_TRUE(Parse({"--help"}, &o));
    EXPECT_TRUE(o.help);
    ASSERT_TRUE(Parse({"-help"}, &o));
    EXPECT_TRUE(o.help);
}

TEST(HackOptions, RefuseWhatTheyDoNotKnow) {
    const std::vector<std::vector<std::string>> bad = {
        {"-bogus"},          {"--delay", "5"},     {"root"},
        {"-window-id"},      {"-window-id", "0x"}, {"-window-id", "12ab"},
        {"-window-id", "0"}, {"-window-id", "-5"}, {"-window-id", "0x1g"},
        {"-display"},
    };
    for (const auto& args : bad) {
        hack::Options o;
        std::string problem;
        EXPECT_FALSE(Parse(args, &o, &problem)) << ::testing::PrintToString(args);
        EXPECT_FALSE(problem.empty()) << ::testing::PrintToString(args);
    }
}

TEST(HackOptions, ReadWindowIdsInHexadecimalAndDecimal) {
    unsigned long id = 0;
    EXPECT_TRUE(hack::ParseWindowId("0x2e00007", &id));
    EXPECT_EQ(id, 0x2e00007ul);
    EXPECT_TRUE(hack::ParseWindowId("0X1F", &id));
    EXPECT_EQ(id, 0x1Ful);
    EXPECT_TRUE(hack::ParseWindowId("4194306", &id));
    EXPECT_EQ(id, 4194306ul);
    EXPECT_FALSE(hack::ParseWindowId("", &id));
    EXPECT_FALSE(hack::ParseWindowId(" 12", &id));
}

} // namespace
