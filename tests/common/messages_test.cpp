// LoadMessage chains, rotation and limits; ShowFormattedMessage formatting, caption and owner.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "common/messages.h"
#include "setup/setup_state.h"
#include "tests/support/msgbox_recorder.h"

// Exercises message loading and message boxes against string resources, with a recorder standing
// in for the user. A text that begins with "!" is continued by the next id, and LoadMessage
// returns the joined chain without the marks. Tests that expect a box queue its answer with
// Boxes().Answer before the call and collect the box afterwards; an empty Take shows that no box
// appeared. Ids from 4999 up serve the edge cases: missing texts, the length limit and a mark with
// no text.
TEST(LoadMessage, JoinsEachChainWithoutItsMarks)
{
    // The length catches a lost or doubled fragment, the start and end a chain entered or left at
    // the wrong id. Id 1021 is a single text without a mark.
    static const struct {
        UINT id;
        size_t length;
        const char *start;
        const char *end;
    } cases[] = {
        {1039, 402, "Setup can not close", "your existing version of Tarvik."},
        {1040, 267, "\t1) Click \"Yes\"", "your existing version of Tarvik."},
        {1044, 329, "The Tarvik installation", "installation procedure again"},
        {1046, 266, "\nTarvik's Shell Extension", "when you are done.\n"},
        {1021, 12, "Tarvik Setup", "Tarvik Setup"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        std::string text = LoadMessage(c.id);
        EXPECT_EQ(text.size(), c.length);
        EXPECT_EQ(text.find('!'), std::string::npos);
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test.
        EXPECT_EQ(text.rfind(c.start, 0), 0u) << text;
        EXPECT_EQ(text.substr(text.size() - strlen(c.end)), c.end);
    }
    EXPECT_TRUE(Boxes().Take().empty());
}

TEST(LoadMessage, RotatesThroughThreeBuffers)
{
    const char *first = LoadMessage(MSG_CANT_CREATE_OUTPUT);
    const char *second = LoadMessage(MSG_CANT_OPEN_INPUT);
    const char *third = LoadMessage(MSG_UNKNOWN_COMPRESSION);
    EXPECT_NE(first, second);
    EXPECT_NE(second, third);
    EXPECT_NE(first, third);
    EXPECT_STREQ(first, "Can't create output file: %s");
    const char *fourth = LoadMessage(MSG_INVALID_HEADER);
    // The fourth call reuses the first buffer, so the pointer kept in first now reads the new text
    // while second is untouched. A caller can rely on a result only until three more calls have
    // been made.
    EXPECT_EQ(fourth, first);
    EXPECT_STREQ(first, "Invalid Zipfile Header");
    EXPECT_STREQ(second, "Can't open input file: %s");
}

// Both chains hold 400 + 112 = 512 characters of text. In the first, the second fragment also
// carries a mark, which makes 400 + 113 = 513, and the whole fragment is dropped; the box names
// its id and the 400 characters already collected are returned.
TEST(LoadMessage, TheLengthLimitCountsTheMark)
{
    // 400 characters collected, then a fragment of 113 characters with its "!": refused.
    Boxes().Answer(IDOK);
    std::string refused = LoadMessage(5000);
    EXPECT_EQ(refused, std::string(400, 'A'));
    RecordedBox box = TakeOneBox(nullptr, "Internal error: string resource too long: 5001");
    EXPECT_EQ(box.caption, "Error");  // no caption of its own: the system's default
    EXPECT_EQ(box.icon, BoxIcon::Error);

    // 400 characters and a last fragment of 112 fill the result exactly.
    std::string full = LoadMessage(5010);
    EXPECT_EQ(full, std::string(400, 'A') + std::string(112, 'B'));
    EXPECT_TRUE(Boxes().Take().empty());
}

TEST(LoadMessage, AMarkAloneAddsNothing)
{
    // The fragment that is only a mark contributes an empty text, yet the chain still goes on to
    // the next id.
    EXPECT_STREQ(LoadMessage(5020), "after");
    EXPECT_TRUE(Boxes().Take().empty());
}

TEST(LoadMessage, MissingTextsShowTheNotFoundBox)
{
    // A missing first text yields an empty result. A chain that breaks later keeps what it has
    // collected, and the box names the missing id, 5031, not the requested 5030.
    static const struct {
        UINT id;
        const char *result;
        const char *box;
    } cases[] = {
        {4999, "", "Internal error: string resource not found: 4999"},
        {5030, "abc", "Internal error: string resource not found: 5031"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        Boxes().Answer(IDOK);
        EXPECT_STREQ(LoadMessage(c.id), c.result);
        auto boxes = Boxes().Take();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.box);
        EXPECT_EQ(boxes[0].icon, BoxIcon::Error);
        EXPECT_EQ(boxes[0].buttons, std::vector<int>{IDOK});
    }
}

TEST(ShowMessage, FormatsTheTemplateUnderTheSetupCaption)
{
    // A real window is created so that the recorded owner can be compared with a valid handle.
    HWND owner = CreateWindowA("STATIC", "owner", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    Boxes().Answer(IDOK);
    EXPECT_EQ(ShowFormattedMessage(owner, MSG_CANNOT_OPEN_FOR_WRITING, MB_ICONERROR, "C:\\Tarvik\\TARVIK32.EXE"), IDOK);
    Boxes().Answer(IDNO);
    EXPECT_EQ(ShowFormattedMessage(nullptr, MSG_CONFIRM_CANCEL, MB_YESNO | MB_ICONQUESTION), IDNO);
    auto boxes = Boxes().Take();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Cannot open C:\\Tarvik\\TARVIK32.EXE for writing");
    EXPECT_EQ(boxes[0].caption, "Tarvik Setup");
    EXPECT_EQ(boxes[0].owner, owner);
    EXPECT_EQ(boxes[0].icon, BoxIcon::Error);
    EXPECT_EQ(boxes[1].text, "Setup has not completed installing the software.\nAre you sure you want to cancel?");
    EXPECT_EQ(boxes[1].buttons, (std::vector<int>{IDYES, IDNO}));
    EXPECT_EQ(boxes[1].icon, BoxIcon::Question);
    DestroyWindow(owner);
}

TEST(ShowMessage, KeepsALeadingMarkAndShowsLongTextsWhole)
{
    Boxes().Answer(IDOK);
    ShowFormattedMessage(nullptr, 5050, MB_OK, "x");
    std::string folder = "C:\\" + std::string(256, 'f');  // 259 characters
    Boxes().Answer(IDYES);
    EXPECT_EQ(ShowFormattedMessage(nullptr, MSG_CONFIRM_DELETE_16BIT, MB_YESNO | MB_ICONQUESTION, folder.c_str()),
              IDYES);
    auto boxes = Boxes().Take();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "!x shown with its mark");
    std::string expected = std::string("You have chosen to DELETE the 16-bit Windows 3.1 version of Tarvik from the folder\n\n\t")
        + folder + "\n\nNote that you will";
    EXPECT_EQ(boxes[1].text.substr(0, expected.size()), expected);
    // The formatted text may exceed the 512 characters that limit LoadMessage, and its ending must
    // still be there.
    EXPECT_GT(boxes[1].text.size(), 512u);
    EXPECT_EQ(boxes[1].text.substr(boxes[1].text.size() - 24), "Do you want to continue?");
}
