// The command line: the leading switches, then the text after "-argv0" as the setup install file.
#include <gtest/gtest.h>

#include <string>

#include "setup/run.h"
#include "setup/setup_state.h"
#include "setup/switches.h"

TEST(CommandLine, TakesTheTextAfterArgv0)
{
    static const struct {
        const char *commandLine;
        const char *installFile;
    } cases[] = {
        {"", ""},
        {"D:\\kit\\setup.exe", ""},
        {"-argv0", ""},
        {"-argv0   ", ""},
        {"  -ARGV0   D:\\kit\\setup.exe  ", "D:\\kit\\setup.exe  "},
        {"/argv0 x", ""},
        {"-argv0x", "x"},
        {"-Argv0 \"C:\\My Kit\\setup.ins\" tail", "\"C:\\My Kit\\setup.ins\" tail"},
        {"\t-argv0 x", ""},  // only spaces are skipped
        {"x -argv0 y", ""},
        {"-argv", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "command line [" << c.commandLine << "]");
        lstrcpyA(setupState.setupInstallFile, "left over");
        ReadCommandLine(c.commandLine);
        EXPECT_STREQ(setupState.setupInstallFile, c.installFile);
    }
}

TEST(CommandLine, CutsALongInstallFileTo259Characters)
{
    std::string tail;
    for (int i = 0; i < 300; ++i)
        tail += static_cast<char>('a' + i % 26);
    ReadCommandLine(("-argv0 " + tail).c_str());
    EXPECT_EQ(std::string(setupState.setupInstallFile), tail.substr(0, 259));
}

// The leading switches: /LOG=FILE made absolute from the current folder, and the rest of the line
// left for the "-argv0" rule exactly as it follows them.
TEST(LeadingSwitches, TakeTheLogFileAndLeaveTheRest)
{
    char current[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryA(sizeof current, current), 0u);
    std::string here = current;
    if (here.back() != '\\')
        here += '\\';
    const std::string tooLong(300, 'x');
    static const struct {
        const char *commandLine;
        const char *logFile;  // relative ones are expected under the current folder; "" none
        bool relative;
        const char *rest;
    } cases[] = {
        {"", "", false, ""},
        {"-argv0 D:\\kit\\setup.ins", "", false, "-argv0 D:\\kit\\setup.ins"},
        {"/LOG=C:\\logs\\run.log -argv0 D:\\kit\\x.ins", "C:\\logs\\run.log", false, "-argv0 D:\\kit\\x.ins"},
        {"  /log=C:\\a.log   -ARGV0 x  ", "C:\\a.log", false, "-ARGV0 x  "},
        {"/LOG=run.log", "run.log", true, ""},
        {"/LOG=logs\\..\\run.log -argv0 y", "run.log", true, "-argv0 y"},
        {"/LOG=\"C:\\My Logs\\run 1.log\" -argv0 y", "C:\\My Logs\\run 1.log", false, "-argv0 y"},
        {"/LOG=\"C:\\open.log", "C:\\open.log", false, ""},
        {"/LOG= -argv0 y", "", false, "-argv0 y"},
        {"/LOG=C:\\first.log /LOG=C:\\second.log x", "C:\\second.log", false, "x"},
        {"/LOGFILE=C:\\a.log -argv0 y", "", false, "/LOGFILE=C:\\a.log -argv0 y"},
        {"-argv0 y /LOG=C:\\a.log", "", false, "-argv0 y /LOG=C:\\a.log"},
        {"/X /LOG=C:\\a.log", "", false, "/X /LOG=C:\\a.log"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "command line [" << c.commandLine << "]");
        LeadingSwitches switches;
        lstrcpyA(switches.logFile, "left over");
        const char *rest = ReadLeadingSwitches(c.commandLine, &switches);
        EXPECT_EQ(std::string(switches.logFile), c.relative ? here + c.logFile : std::string(c.logFile));
        EXPECT_STREQ(rest, c.rest);
    }
    LeadingSwitches switches;
    EXPECT_STREQ(ReadLeadingSwitches(nullptr, &switches), "");
    EXPECT_STREQ(switches.logFile, "");
    // A name that does not fit the path buffer gives no log, and the rest is still found.
    std::string line = "/LOG=C:\\" + tooLong + ".log -argv0 y";
    EXPECT_STREQ(ReadLeadingSwitches(line.c_str(), &switches), "-argv0 y");
    EXPECT_STREQ(switches.logFile, "");
}
