// The volume-label rule, on drives of the test prefix whose labels scripts/wine-prefix.sh sets for
// real (Wine reads a label from the file .windows-label at the root of a drive): M: has none.
#include <windows.h>

#include <gtest/gtest.h>

#include "setup/run.h"
#include "setup/setup_state.h"

TEST(VolumeLabel, PassesWhenItStartsWithTarvikAndEndsInCapitalR)
{
    static const struct {
        const char *root;
        const char *label;
        int match;
    } cases[] = {
        {"N:\\", "TARVIK81R", 1},
        {"O:\\", "tarvikR", 1},
        {"P:\\", "TarViK SR1 R", 1},
        {"Q:\\", "TARVIK", 0},
        {"R:\\", "TARVIK8r", 0},
        {"S:\\", "TARVI81R", 0},
        {"T:\\", "R", 0},
        {"U:\\", "XTARVIKR", 0},
        {"M:\\", "", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.root);
        char label[64] = "?";
        ASSERT_TRUE(GetVolumeInformationA(c.root, label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0))
            << "the drive is missing; scripts/wine-prefix.sh maps it";
        ASSERT_STREQ(label, c.label) << "the drive does not carry the label of the test";
        lstrcpyA(setupState.sourceDir, c.root);
        lstrcatA(setupState.sourceDir, "kit\\");
        EXPECT_EQ(VolumeLabelMatches(), c.match);
    }
}

TEST(VolumeLabel, ANetworkStartQueriesARootThatFails)
{
    // The root is formed from the first character: "\:\", which no volume answers.
    ASSERT_FALSE(GetVolumeInformationA("\\:\\", nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0));
    lstrcpyA(setupState.sourceDir, "\\\\server\\share\\kit\\");
    EXPECT_EQ(VolumeLabelMatches(), 0);
}
