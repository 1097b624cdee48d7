// tkmedium.exe, the Win32 medium builder, on real folders under Wine: the medium it lays out, the
// inputs it refuses with one line, an exit status of 1 and no medium, a medium signed through
// --sign that SETUP.EXE then installs, and --check on good and spoilt media. (Device names, links
// and FIFOs cannot be made as files here; check_tkmedium.py covers them from the host.)
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/product.h"
#include "tests/setup/run_medium.h"
#include "tests/support/helper_process.h"
#include "tests/support/medium_maker.h"
#include "tests/support/setup_process.h"
#include "tests/support/temp_dir.h"

namespace {

// The lines of the output that begin with the prefix, without it.
std::vector<std::string> LinesWith(const std::string &prefix, const std::string &output)
{
    // Only text closed by a newline counts as a line: with the prefix "fault: ", the output
    // "fault: a\r\nfault: b" yields just "a".
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = output.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Searching backwards from position 0 can match only at the line's beginning, so a prefix
        // further along does not count.
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line.substr(prefix.size()));
    }
    return lines;
}

// A product and companion folder that tkmedium accepts, to be spoilt by each case.
struct Inputs {
    // Members are initialised in the order they are declared, so the folder has to stay first: the
    // paths below are built from it. It is also destroyed last.
    TempDir folder;
    std::string product = folder / "product";
    std::string companions = folder / "companions";
    // Only a path: the constructor leaves this folder uncreated, so tests can take its existence
    // as a sign that a medium was written.
    std::string out = folder / "medium";
    Inputs()
    {
        CreateDirectoryA(product.c_str(), nullptr);
        CreateDirectoryA(companions.c_str(), nullptr);
        // These 25 bytes and the 5000 of manual.txt make the 5,025 bytes that the layout test
        // looks for in the output. Changing either content means changing that figure.
        WriteFileBytes(product + "\\tarvik32.ex_", "MZ main program stand-in\n");
        // The long run of one letter also gives the damaged-entry case of the check test a text it
        // can find and alter inside the archive.
        WriteFileBytes(product + "\\manual.txt", std::string(5000, 'r'));
        for (const char *name : COMPANION_NAMES)
            WriteFileBytes(companions + "\\" + name, std::string(name) + " of the test medium.\r\n");
    }
};
}  // namespace

// Builds a medium from a copy of the setup program with a chosen write time, then compares
// contents and times file by file. The copy is needed because setting the time on the built
// program itself would change it for other tests.
TEST(Tkmedium, LaysOutTheMediumWithCompanionsAtSetupsExactTime)
{
    Inputs inputs;
    // SETUP.EXE at a time whose every 100-ns digit is in use, so that a copy rounded to any
    // coarser unit shows.
    std::string setupExe = inputs.folder / "SETUP.EXE";
    ASSERT_TRUE(CopyFileA(BuiltSetupExe().c_str(), setupExe.c_str(), FALSE));
    FILETIME odd = {0x4B3C2D17u, 0x01D9A5E3u};
    ASSERT_TRUE(SetWriteTime(setupExe, odd));
    std::string output;
    // The last argument names the setup program to use, here the copy with the odd time. A failed
    // build ends the test, since the checks below need the medium's files.
    ASSERT_EQ(RunTkmedium("-9", inputs.product, inputs.companions, inputs.out, output, setupExe), 0) << output;
    EXPECT_NE(output.find("setup.tk: 2 files, 5,025 bytes in"), std::string::npos) << output;
    EXPECT_EQ(ReadFileBytes(inputs.out + "\\SETUP.EXE"), ReadFileBytes(BuiltSetupExe()));
    FILETIME setupTime = WriteTime(inputs.out + "\\SETUP.EXE");
    EXPECT_EQ(CompareFileTime(&setupTime, &odd), 0);
    for (const char *name : COMPANION_NAMES) {
        SCOPED_TRACE(name);
        FILETIME time = WriteTime(inputs.out + "\\" + name);
        // Both halves of the time are compared, so a difference of a single 100-ns unit fails.
        EXPECT_EQ(time.dwLowDateTime, setupTime.dwLowDateTime);
        EXPECT_EQ(time.dwHighDateTime, setupTime.dwHighDateTime);
        EXPECT_EQ(ReadFileBytes(inputs.out + "\\" + name), std::string(name) + " of the test medium.\r\n");
    }
}

// Each case spoils one thing in an otherwise acceptable set of inputs, so the refusal can be put
// down to that change. The expected text is only a part of the message, which leaves the rest of
// the wording free.
TEST(Tkmedium, RefusesWhatTheSetupCannotInstall)
{
    struct Case {
        const char *label;
        std::function<void(Inputs &)> spoil;
        const char *expected;
    };
    static const Case cases[] = {
        {"a missing companion file", [](Inputs &in) { DeleteFileA((in.companions + "\\ORDER.TXT").c_str()); },
         "missing companion file ORDER.TXT"},
        {"an extra companion file", [](Inputs &in) { WriteFileBytes(in.companions + "\\EXTRA.TXT", "x"); },
         "extra companion file \"EXTRA.TXT\""},
        {"a sub-folder", [](Inputs &in) { CreateDirectoryA((in.product + "\\docs").c_str(), nullptr); },
         "installs every entry directly into the install folder"},
        {"no main program", [](Inputs &in) { DeleteFileA((in.product + "\\tarvik32.ex_").c_str()); },
         "no \"tarvik32.ex_\""},
        {"an empty product", [](Inputs &in) {
             // Both files have to go: with manual.txt left behind this would be the case above, a
             // product without its main program.
             DeleteFileA((in.product + "\\tarvik32.ex_").c_str());
             DeleteFileA((in.product + "\\manual.txt").c_str());
         }, "is empty"},
        // The euro sign of code page 1252 has no place in the OEM code page 437.
        {"a name outside the OEM code page", [](Inputs &in) { WriteFileBytes(in.product + "\\price\x80.txt", "x"); },
         "OEM code page"},
        // Names of the setup's own: the stub it writes itself, the medium's files, its record folder.
        {"a product file TKSHLSTB.DLL", [](Inputs &in) { WriteFileBytes(in.product + "\\TKSHLSTB.DLL", "MZ"); },
         "\"TKSHLSTB.DLL\" is the name of the shell-extension stub"},
        {"a product file setup.tk", [](Inputs &in) { WriteFileBytes(in.product + "\\Setup.TK", "PK"); },
         "\"Setup.TK\" is the name of one of the medium's own files"},
        {"a product file SETUP.EXE", [](Inputs &in) { WriteFileBytes(in.product + "\\setup.exe", "MZ"); },
         "\"setup.exe\" is the name of one of the medium's own files"},
        {"a product file ~TKSETUP.TMP", [](Inputs &in) { WriteFileBytes(in.product + "\\~TKSETUP.TMP", "x"); },
         "\"~TKSETUP.TMP\" is the name of the folder the setup keeps its record of a run in"},
        {"a product file named like a companion file", [](Inputs &in) { WriteFileBytes(in.product + "\\License.txt", "x"); },
         "\"License.txt\" is the name of a companion file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Made anew for each case, because the spoiling changes the folders on disk and must not
        // carry over to the next one.
        Inputs inputs;
        c.spoil(inputs);
        std::string output;
        EXPECT_EQ(RunTkmedium("", inputs.product, inputs.companions, inputs.out, output), 1);
        EXPECT_EQ(output.rfind("tkmedium: ", 0), 0u) << output;
        // The first newline has to be the last character. Empty output would pass here, as npos
        // equals 0 - 1 in size_t, but the prefix check above already fails it.
        EXPECT_EQ(output.find('\n'), output.size() - 1) << "one line: " << output;
        EXPECT_NE(output.find(c.expected), std::string::npos) << output;
        WIN32_FIND_DATAA found;
        // The wildcard also catches anything left beside the medium under a longer name that
        // begins with "medium", which a check of the one folder would miss.
        HANDLE search = FindFirstFileA((inputs.folder / "medium*").c_str(), &found);
        // The message is put together only when the check fails, which means a file was found and
        // the name in it has been filled in.
        EXPECT_EQ(search, INVALID_HANDLE_VALUE) << "left behind: " << found.cFileName;
        if (search != INVALID_HANDLE_VALUE)
            FindClose(search);
    }
}

// Hands the builder three files in place of the setup program, each failing for a different
// reason: no program at all, a program without the stub resource, and a DLL.
TEST(Tkmedium, RefusesASetupProgramWithoutTheStub)
{
    struct Case {
        const char *label;
        std::string setup;
        const char *expected;
    };
    // One set of inputs serves all the cases, since they differ only in the setup program and each
    // refusal must leave no medium behind.
    Inputs inputs;
    WriteFileBytes(inputs.folder / "setup-notes.txt", std::string(200, 't'));
    char system[MAX_PATH];
    GetSystemDirectoryA(system, sizeof system);
    const Case cases[] = {
        {"a text file", inputs.folder / "setup-notes.txt", "is not a Windows program (it has no MZ header)"},
        {"the main program", BesideTests("standin_main.exe"), "carries no stub resource"},
        {"a DLL", std::string(system) + "\\kernel32.dll", "is a DLL or an object file, not a program"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        std::string output;
        EXPECT_EQ(RunTkmedium("", inputs.product, inputs.companions, inputs.out, output, c.setup), 1);
        // Counts the lines that carry the program's prefix, so exactly one error has to be
        // reported.
        EXPECT_EQ(LinesWith("tkmedium: ", output).size(), 1u) << output;
        EXPECT_NE(output.find(c.expected), std::string::npos) << output;
        EXPECT_FALSE(Exists(inputs.out));
    }
}

// Collects the two output streams separately: help has to fill the first and leave the second
// empty, while a wrong command line does the opposite and exits with 64 rather than the 1 of
// refused inputs.
TEST(Tkmedium, HelpGoesToStandardOutputAndAWrongLineTo64)
{
    std::string output, errors;
    EXPECT_EQ(RunTkmediumWith("--help", output, &errors), 0);
    EXPECT_EQ(output.rfind("usage: tkmedium ", 0), 0u) << output;
    EXPECT_NE(output.find("--sign"), std::string::npos);
    EXPECT_NE(output.find("--check MEDIUM"), std::string::npos);
    EXPECT_EQ(errors, "");
    // An option that lacks its value is answered with the usage text.
    EXPECT_EQ(RunTkmediumWith("--product", output, &errors), 64);
    EXPECT_EQ(output, "");
    EXPECT_EQ(errors.rfind("usage: tkmedium ", 0), 0u) << errors;
    // The signing command here has no {} in it. The other options are all given, so the message
    // can only be about the placeholder.
    EXPECT_EQ(RunTkmediumWith("--sign \"no placeholder\" --setup a --product b --companions c d", output, &errors), 64);
    EXPECT_NE(errors.find("--sign needs {}"), std::string::npos) << errors;
}

namespace {
// A product whose main program is the stand-in, so that SETUP.EXE's hand-off finds a program.
struct InstallableInputs : Inputs {
    // The base constructor has already written a text file under this name; the last argument,
    // FALSE, lets the copy replace it.
    InstallableInputs()
    {
        CopyFileA(BesideTests("standin_main.exe").c_str(), (product + "\\tarvik32.ex_").c_str(), FALSE);
    }
};

std::string SignCommand(const char *mode)
{
    // For the mode "sign" this gives --sign "\"...test_signer.exe\" sign {}". The outer quotes
    // keep the command a single argument, and the escaped inner ones survive the splitting of the
    // command line, so a signer path with spaces stays whole.
    return "--sign \"\\\"" + BesideTests("test_signer.exe") + "\\\" " + mode + " {}\"";
}
}  // namespace

// Signing after tkmedium would change SETUP.EXE's time and the setup would refuse the medium
// (1023): through --sign the companion files get the signed program's time, and it installs.
TEST(Tkmedium, SignsSetupAndTheSignedMediumInstallsSilently)
{
    InstallableInputs inputs;
    std::string output;
    ASSERT_EQ(RunTkmedium(SignCommand("sign"), inputs.product, inputs.companions, inputs.out, output), 0) << output;
    EXPECT_EQ(LinesWith("signed: ", output).size(), 1u) << output;
    std::string signedSetup = inputs.out + "\\SETUP.EXE";
    std::string built = ReadFileBytes(BuiltSetupExe()), after = ReadFileBytes(signedSetup);
    EXPECT_GT(after.size(), built.size());
    // The search begins 8 bytes before the end of the unsigned program's length, so the text has
    // to lie in the tail and a match in the program's body does not count.
    EXPECT_NE(after.find("a PKCS#7 signature of the test signer", built.size() - 8), std::string::npos);
    FILETIME builtTime = WriteTime(BuiltSetupExe()), setupTime = WriteTime(signedSetup);
    // Unequal times are wanted here. They make the loop below meaningful: companions stamped with
    // the unsigned program's time would fail it.
    EXPECT_NE(CompareFileTime(&builtTime, &setupTime), 0) << "signing wrote the file";
    for (const char *name : COMPANION_NAMES) {
        SCOPED_TRACE(name);
        FILETIME time = WriteTime(inputs.out + "\\" + name);
        EXPECT_EQ(CompareFileTime(&time, &setupTime), 0);
    }
    EXPECT_EQ(RunTkmediumWith("--check \"" + inputs.out + "\"", output), 0) << output;

    MainProgramRecord record;
    std::string target = inputs.folder / "Tarvik";
    // Declared after the inputs and so destroyed before them: a setup still running is ended
    // before the folder it runs from is removed.
    SetupProcess setup;
    // StartAsItIs is needed because Start would copy the unsigned build over the signed program.
    // The backslash is added since the program's name is appended directly to the folder.
    ASSERT_TRUE(setup.StartAsItIs(inputs.out + "\\", "/S /D=\"" + target + "\""));
    EXPECT_EQ(setup.WaitExit(60000), 0);
    EXPECT_EQ(ReadFileBytes(target + "\\TARVIK32.EXE"), ReadFileBytes(BesideTests("standin_main.exe")));
    EXPECT_EQ(ReadFileBytes(target + "\\manual.txt"), std::string(5000, 'r'));
    EXPECT_TRUE(Exists(target + "\\README.TXT"));
    EXPECT_NE(record.Wait().find("cmdline: /installS"), std::string::npos);
}

// In the first case the signer itself reports failure; in the second the builder has to notice the
// damage by looking at the signed file. Its own exit status is 1 both times, even though the
// signer's is 2.
TEST(Tkmedium, RefusesASignerThatFailsOrBreaksTheProgram)
{
    struct Case {
        const char *mode;
        const char *expected;
    } cases[] = {
        {"fail", "tkmedium: the signing command exited with 2"},
        {"strip", "tkmedium: the signed SETUP.EXE has no resources"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        Inputs inputs;
        std::string output;
        EXPECT_EQ(RunTkmedium(SignCommand(c.mode), inputs.product, inputs.companions, inputs.out, output), 1);
        EXPECT_NE(output.find(c.expected), std::string::npos) << output;
        // The signer runs as part of the build, so its failure too must leave no medium folder.
        EXPECT_FALSE(Exists(inputs.out));
    }
}

// --check finds each fault on a line of its own, and passes only a medium the setup accepts.
TEST(Tkmedium, ChecksAMediumAsTheSetupWill)
{
    struct Case {
        const char *label;
        std::function<void(const std::string &medium)> spoil;
        // An empty list stands for a medium that has to pass, and it also decides the exit status
        // expected below.
        std::vector<std::string> faults;  // the beginnings of the fault lines
    };
    const Case cases[] = {
        {"a good medium", [](const std::string &) {}, {}},
        // A copy that keeps no times: each file gets the time it is written, SETUP.EXE here one
        // 100-ns unit after the rest.
        {"a copy without times",
         [](const std::string &medium) {
             FILETIME now;
             GetSystemTimeAsFileTime(&now);
             for (const char *name : COMPANION_NAMES) {
                 // Writing a file gives it a new time, so the chosen time has to be set after the
                 // contents.
                 WriteFileBytes(medium + "\\" + name, ReadFileBytes(medium + "\\" + name));
                 SetWriteTime(medium + "\\" + name, now);
             }
             ++now.dwLowDateTime;
             SetWriteTime(medium + "\\SETUP.EXE", now);
         },
         {"README.TXT is not stamped", "TARVIK.TXT is not stamped", "LICENSE.TXT is not stamped",
          "VENDOR.TXT is not stamped", "WHATSNEW.TXT is not stamped", "FILE_ID.DIZ is not stamped",
          "ORDER.TXT is not stamped"}},
        {"a damaged entry",
         [](const std::string &medium) {
             // The time is read before the change and put back after it, so that the altered byte
             // is the only difference.
             FILETIME time = WriteTime(medium + "\\setup.tk");
             // The replacement is as long as the text it replaces, 10 characters, so the sizes and
             // offsets in the archive still hold and only the CRC disagrees.
             ReplaceInFile(medium + "\\setup.tk", "rrrrrrrrrr", "rrrrrXrrrr");
             SetWriteTime(medium + "\\setup.tk", time);
         },
         {"setup.tk: the setup's engine stops with \"ZIP damaged: file manual.txt: Bad CRC"}},
        // The end record (the archive has no comment: its last 22 bytes) listing one entry more.
        {"a lying end record",
         [](const std::string &medium) {
             std::string archive = medium + "\\setup.tk";
             FILETIME time = WriteTime(archive);
             std::string bytes = ReadFileBytes(archive);
             // In the 22-byte end record the two entry counts, for this disk and in total, start
             // at offsets 8 and 10, which is 14 and 12 bytes from the end. Raising the low byte of
             // each turns 2 into 3, and the two counts still agree with each other.
             for (size_t count : {bytes.size() - 14, bytes.size() - 12})
                 ++bytes[count];
             WriteFileBytes(archive, bytes);
             SetWriteTime(archive, time);
         },
         {"setup.tk: the setup's reading of the central directory stops with \""}},
        {"a SETUP.EXE without the stub resource",
         [](const std::string &medium) {
             // CopyFileA carries over the source's write time, so without putting the old one back
             // the companions would no longer match and further faults would appear.
             FILETIME time = WriteTime(medium + "\\SETUP.EXE");
             CopyFileA(BesideTests("standin_main.exe").c_str(), (medium + "\\SETUP.EXE").c_str(), FALSE);
             SetWriteTime(medium + "\\SETUP.EXE", time);
         },
         {"SETUP.EXE has no resources, so it carries no stub resource"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Inputs inputs;
        std::string output;
        // Built with -0 because the damaged-entry case looks for its run of letters in the
        // archive's raw bytes.
        ASSERT_EQ(RunTkmedium("-0", inputs.product, inputs.companions, inputs.out, output), 0) << output;
        c.spoil(inputs.out);
        EXPECT_EQ(RunTkmediumWith("--check \"" + inputs.out + "\"", output), c.faults.empty() ? 0 : 1) << output;
        std::vector<std::string> faults = LinesWith("fault: ", output);
        // Stops the test when the counts differ, which keeps the index into the expected list
        // within range in the loop below.
        ASSERT_EQ(faults.size(), c.faults.size()) << output;
        // Lines are compared by position, so the expected faults have to be listed in the order in
        // which the check prints them.
        for (size_t i = 0; i < faults.size(); ++i)
            EXPECT_EQ(faults[i].rfind(c.faults[i], 0), 0u) << faults[i];
        // One closing line is expected whether or not there were faults.
        EXPECT_EQ(LinesWith("check: ", output).size(), 1u) << output;
    }
}
