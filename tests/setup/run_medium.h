// What the whole runs of SETUP.EXE share: a medium laid out by tkmedium from a test product, and
// the record of the main program stand-in that a finished run starts.
#ifndef TK_TESTS_RUN_MEDIUM_H
#define TK_TESTS_RUN_MEDIUM_H

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/medium_maker.h"
#include "tests/support/temp_dir.h"

inline std::string TestData(const char *name)
{
    return std::string(TK_TESTDATA_WIN) + name;
}

inline bool Exists(const std::string &path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A medium laid out by tkmedium from one of the test products (tests/data/make_setup_products.sh)
// in a folder of the test's own; medium.Path() is where SETUP.EXE starts.
struct Medium {
    TempDir folder;
    std::string path;
    explicit Medium(const char *product, const char *options = "")
    {
        path = folder / "medium\\";
        std::string output;
        EXPECT_EQ(RunTkmedium(options, TestData(product), TestData("companions"), folder / "medium", output), 0)
            << output;
    }
    const std::string &Path() const { return path; }
    std::string Archive() const { return path + "setup.tk"; }
};

// The main program stand-in's record file and life time, given to SETUP.EXE (and through it to the
// started main program) by the environment; at the end no stand-in window is left.
struct MainProgramRecord {
    TempDir folder;
    std::string path = folder / "main-program.txt";
    MainProgramRecord()
    {
        SetEnvironmentVariableA("TK_STANDIN_RECORD", path.c_str());
        SetEnvironmentVariableA("TK_STANDIN_SECONDS", "0");
    }
    ~MainProgramRecord()
    {
        DWORD start = GetTickCount();
        while (FindWindowA("Tarvik2WClass", nullptr) && GetTickCount() - start < 10000)
            Sleep(20);
        EXPECT_EQ(FindWindowA("Tarvik2WClass", nullptr), nullptr) << "a main program stand-in was left running";
        SetEnvironmentVariableA("TK_STANDIN_RECORD", nullptr);
        SetEnvironmentVariableA("TK_STANDIN_SECONDS", nullptr);
    }
    std::string Wait() const
    {
        DWORD start = GetTickCount();
        std::string record;
        while (GetTickCount() - start < 10000) {
            record = ReadFileBytes(path);
            if (record.find("\ncwd: ") != std::string::npos && record.back() == '\n')
                break;
            Sleep(20);
        }
        return record;
    }
};

#endif
