/*
 * Runs argument lists through CommandLine and then AppConfig, checking what is kept, what is
 * logged and what stops the app from starting. Switches are declared before parse, because an
 * undeclared one is warned about and not stored. The parsed values are then read back as raw text,
 * as an integer prefix or as a whole config.
 */
#include "engine/core/Log.h"
#include "engine/platform/App.h"

#include <gtest/gtest.h>

using namespace kel;

TEST(CommandLine, LastValueWinsAndOddValuesNeverCrash) {
    LogCapture cap;
    CommandLine cl;
    AppConfig::declare_switches(cl);
    cl.declare("sector");
    // The repeated sector switch keeps its last value, and the two bogus arguments share one
    // warning because it is given per name, not per use.
    cl.parse({"--sector=3", "--sector=12abc", "--bogus", "--bogus=2", "plain", "--fixed-dt=-1", "--window=big",
              "--quit-after=nan", "--headless"});
    EXPECT_EQ(cl.get("sector"), "12abc");
    EXPECT_EQ(cl.get_int_prefix("sector"), 12);
    EXPECT_FALSE(cl.has("bogus"));
    EXPECT_EQ(cap.count("Unknown switch --bogus"), 1);  // warned once
    EXPECT_EQ(cap.count("plain"), 1);

    AppConfig c = AppConfig::from_command_line(cl);
    EXPECT_TRUE(c.headless);
    EXPECT_DOUBLE_EQ(c.fixed_dt, 1.0 / 60.0);  // -1 refused, headless default
    EXPECT_EQ(c.width, 1280);
    EXPECT_TRUE(cap.contains("--fixed-dt=-1"));
    EXPECT_TRUE(cap.contains("--window=big"));
}

TEST(CommandLine, QuitAfterThatCannotBeHonouredRefusesToStart) {
    // Each value fails in its own way: -1 is below the range, 1e308 is finite but far above 1e7,
    // and 2s starts with a number but has text after it. The message quotes the argument as typed,
    // even when it is empty.
    for (const char* bad : {"-1", "nan", "1e308", "inf", "", "soon", "2s"}) {
        CommandLine cl;
        AppConfig::declare_switches(cl);
        cl.parse({"--headless", std::string("--quit-after=") + bad});
        AppConfig c = AppConfig::from_command_line(cl);
        EXPECT_EQ(c.usage_error, format("Bad value --quit-after=%s (expected seconds of game time from 0 to 1e7)", bad));
        // Building the App from a bad config is allowed; init is what returns false and hands over
        // the config's message.
        App app(c);
        std::string error;
        EXPECT_FALSE(app.init(&error)) << bad;
        EXPECT_EQ(error, c.usage_error);
    }
    CommandLine cl;
    AppConfig::declare_switches(cl);
    cl.parse({"--quit-after=2.5"});
    AppConfig c = AppConfig::from_command_line(cl);
    EXPECT_EQ(c.quit_after, 2.5);
    EXPECT_EQ(c.usage_error, "");
}

TEST(CommandLine, IntegerPrefixTable) {
    struct Case { const char* arg; std::optional<long long> want; };
    // Without leading digits the result is nullopt, not 0, so a missing number can be told from a
    // real zero. Twenty nines do not fit a long long and come back capped at 999999999999.
    const Case cases[] = {{"--sector=abc", std::nullopt}, {"--sector=", std::nullopt}, {"--sector=7", 7},
                          {"--sector=-2", -2},            {"--sector=50x", 50},       {"--sector=99999999999999999999", 999999999999}};
    for (const auto& c : cases) {
        CommandLine cl;
        cl.declare("sector");
        cl.parse({c.arg});
        EXPECT_EQ(cl.get_int_prefix("sector"), c.want) << c.arg;
    }
    CommandLine none;
    none.declare("sector");
    EXPECT_EQ(none.get_int_prefix("sector"), std::nullopt);
}

TEST(CommandLine, WindowSizeSetsHeadlessViewport) {
    CommandLine cl;
    AppConfig::declare_switches(cl);
    cl.parse({"--headless", "--window=800x600"});
    App app(AppConfig::from_command_line(cl));
    EXPECT_EQ(app.tree().viewport_size(), glm::vec2(800, 600));
}

TEST(CommandLine, HelpListsEverySwitchAndDashHIsHelp) {
    LogCapture cap;
    CommandLine cl;
    cl.declare("sector", "open level N", "N");
    cl.declare("headless", "no window");
    cl.declare("help", "print this list");
    cl.parse({"-h"});
    EXPECT_TRUE(cl.has("help"));
    EXPECT_EQ(cap.count("Ignoring argument"), 0);
    EXPECT_EQ(cl.help_text(), "  --sector=N   open level N\n"
                              "  --headless   no window\n"
                              "  --help       print this list\n");
}
