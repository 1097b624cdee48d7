// The command-line rule: the text after "-argv0" becomes the setup install file, unchanged.
#include <gtest/gtest.h>

#include <string>

#include "setup/run.h"
#include "setup/setup_state.h"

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
