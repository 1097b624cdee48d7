// The command line: the leading switches, then the text after "-argv0" as the setup install file.
#include <gtest/gtest.h>

#include <cstring>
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
        // The first /LOG= outside quotes and before -argv0 is the log, wherever it stands.
        {"/LOG=C:\\first.log /LOG=C:\\second.log x", "C:\\first.log", false, "x"},
        {"/S /D=C:\\Apps\\My Tarvik /LOG=C:\\x.log", "C:\\x.log", false, "Tarvik /LOG=C:\\x.log"},
        {"/S /D C:\\x /LOG=C:\\x.log", "C:\\x.log", false, "C:\\x /LOG=C:\\x.log"},
        {"/S /D=\"C:\\a /LOG=C:\\in.log\" /LOG=C:\\out.log", "C:\\out.log", false, ""},
        {"/S -argv0 y /LOG=C:\\a.log", "", false, "-argv0 y /LOG=C:\\a.log"},
        // Every word that begins with "/" is a switch; an unknown one is passed over here (a
        // silent run refuses it), and the first word without "/" ends the switches.
        {"/LOGFILE=C:\\a.log -argv0 y", "", false, "-argv0 y"},
        {"-argv0 y /LOG=C:\\a.log", "", false, "-argv0 y /LOG=C:\\a.log"},
        {"/X /LOG=C:\\a.log", "C:\\a.log", false, ""},
        {"/argv0 x", "", false, "x"},
        // NUL is no log, in any case, with any extension, in any folder; another device name is
        // kept for the log sink to refuse.
        {"/LOG=NUL -argv0 y", "", false, "-argv0 y"},
        {"/LOG=C:\\logs\\Nul.txt", "", false, ""},
        {"/LOG=C:\\logs\\null.txt", "C:\\logs\\null.txt", false, ""},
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

// /S, /D and /?, and what a silent run refuses: the first reason is kept, the rest still found.
TEST(LeadingSwitches, ReadSilentModeTheFolderAndTheUsageAndNameWhatIsWrong)
{
    const std::string tooLong(260, 'x');
    const std::string tooLongLine = "/S /D=C:\\" + tooLong + " -argv0 y";
    static const struct {
        const char *commandLine;
        int silent, usage;
        const char *installDir;
        const char *error;  // the start of the reason; "" none
        const char *rest;
    } cases[] = {
        {"/S", 1, 0, "", "", ""},
        {"/s /d=C:\\Apps\\Tarvik", 1, 0, "C:\\Apps\\Tarvik", "", ""},
        {"/S /D=\"C:\\Program Files\\Tarvik\" /LOG=C:\\s.log -argv0 D:\\kit\\x.ins", 1, 0,
         "C:\\Program Files\\Tarvik", "", "-argv0 D:\\kit\\x.ins"},
        {"/D=C:\\a /S", 1, 0, "C:\\a", "", ""},
        {"/?", 0, 1, "", "", ""},
        {"/S /?", 1, 1, "", "", ""},
        // An unquoted /D= with no switch after it takes the rest of the line; with one after it,
        // its folder ends at the space, and the rest is refused in words that say what to do.
        {"/S /D=C:\\Program Files\\Tarvik", 1, 0, "C:\\Program Files\\Tarvik", "", ""},
        {"/S /D=C:\\Program Files\\Tarvik  \t ", 1, 0, "C:\\Program Files\\Tarvik", "", ""},
        {"/S /LOG=C:\\t.log /DIR=C:\\Program Files\\Tarvik", 1, 0, "C:\\Program Files\\Tarvik", "", ""},
        {"/S /D=C:\\Apps\\My Tarvik /LOG=C:\\x.log", 1, 0, "C:\\Apps\\My",
         "Command line error: the folder after /D= holds a space before: Tarvik: put it in double "
         "quotes, or give /D= last", "Tarvik /LOG=C:\\x.log"},
        {"/S /D=C:\\My Apps -argv0 y", 1, 0, "C:\\My",
         "Command line error: the folder after /D= holds a space before: Apps", "Apps -argv0 y"},
        {"/S /D=\"C:\\a\" b /LOG=C:\\x.log", 1, 0, "C:\\a",
         "Command line error: this is neither a switch nor -argv0 FILE: b", "b /LOG=C:\\x.log"},
        {"/S /D C:\\x /LOG=C:\\x.log", 1, 0, "",
         "Command line error: the switch takes its value after an equals sign: /D (as in /D=FOLDER", "C:\\x /LOG=C:\\x.log"},
        {"/S /X -argv0 y", 1, 0, "", "Command line error: unknown switch: /X (SETUP.EXE /? lists the switches)", "-argv0 y"},
        // Other installers' names.
        {"/Silent", 1, 0, "", "", ""},
        {"/VERYSILENT /SUPPRESSMSGBOXES /DIR=\"C:\\My Apps\\Tarvik\" /NORESTART", 1, 0, "C:\\My Apps\\Tarvik", "", ""},
        {"/help", 0, 1, "", "", ""},
        {"/norestart /suppressmsgboxes", 0, 0, "", "", ""},
        {"/SILENTLY", 0, 0, "", "Command line error: unknown switch: /SILENTLY", ""},
        {"/dir=C:\\a -argv0 y", 0, 0, "C:\\a", "", "-argv0 y"},
        {"/S/D=C:\\a", 0, 0, "", "Command line error: unknown switch: /S/D=C:\\a", ""},
        {"/S /D= -argv0 y", 1, 0, "", "Command line error: the switch needs a value: /D=", "-argv0 y"},
        {"/S /D=\"\"", 1, 0, "", "Command line error: the switch needs a value: /D=", ""},
        {"/S /LOG=", 1, 0, "", "Command line error: the switch needs a value: /LOG=", ""},
        {"/S /X /Y", 1, 0, "", "Command line error: unknown switch: /X", ""},
        {tooLongLine.c_str(), 1, 0, "", "Command line error: the value does not fit (at most 259 characters): /D=C:",
         "-argv0 y"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "command line [" << c.commandLine << "]");
        LeadingSwitches switches;
        const char *rest = ReadLeadingSwitches(c.commandLine, &switches);
        EXPECT_EQ(switches.silent, c.silent);
        EXPECT_EQ(switches.showUsage, c.usage);
        EXPECT_STREQ(switches.installDir, c.installDir);
        EXPECT_EQ(std::string(switches.error).substr(0, strlen(c.error)), c.error);
        EXPECT_EQ(switches.error[0] != '\0', c.error[0] != '\0') << switches.error;
        EXPECT_STREQ(rest, c.rest);
    }
    // A folder of exactly 259 characters fits its buffer.
    std::string longest = "C:\\" + std::string(256, 'y');
    LeadingSwitches switches;
    ReadLeadingSwitches(("/S /D=" + longest).c_str(), &switches);
    EXPECT_EQ(std::string(switches.installDir), longest);
    EXPECT_STREQ(switches.error, "");
}

// The limit of a value is exact: 259 characters fit the path buffer with its terminator, 260 do not
// (a folder of 260 would overrun every buffer it is copied into).
TEST(LeadingSwitches, AValueOf259CharactersFitsAnd260DoNot)
{
    static const struct {
        const char *switchName;
        size_t length;
        bool fits;
    } cases[] = {
        {"/D=", 259, true}, {"/D=", 260, false}, {"/LOG=", 259, true}, {"/LOG=", 260, false},
    };
    for (const auto &c : cases) {
        std::string value = "C:\\" + std::string(c.length - 3, 'v');
        SCOPED_TRACE(testing::Message() << c.switchName << " with " << value.size() << " characters");
        LeadingSwitches switches;
        EXPECT_STREQ(ReadLeadingSwitches(("/S " + std::string(c.switchName) + value + " -argv0 y").c_str(), &switches),
                     "-argv0 y");
        const char *taken = c.switchName[1] == 'D' ? switches.installDir : switches.logFile;
        EXPECT_EQ(std::string(taken), c.fits ? value : std::string());
        std::string reason = c.fits ? std::string()
                                    : "Command line error: the value does not fit (at most 259 characters): "
                                          + std::string(c.switchName) + "C:\\vvv";
        EXPECT_EQ(std::string(switches.error).substr(0, reason.size()), reason);
        EXPECT_EQ(switches.error[0] != '\0', !c.fits) << switches.error;
    }
}
