// The campaign-wide checks and the two ways of printing the result: a plain
// table for the terminal and CTest, and a Markdown page for docs/levels.md.

#include "tools/levelcheck/LevelCheck.h"

#include "engine/core/Log.h"
#include "game/flight/SectorDefs.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace kel::levelcheck {

using game::SectorDefs;

namespace {

// The difficulty as printed: comparisons use what the reader sees.
double shown(double difficulty) { return std::round(difficulty * 10.0) / 10.0; }

// A won flight prints its stars and the heat left, so 3 stars with 12.4 s left reads "3* 12.4".
// Any status other than WON or FAILED prints "open": the flight ended undecided, for instance
// because its time ran out.
std::string flight_cell(const Flight& f) {
    if (f.won()) return format("%d* %.1f", f.stars, f.heat);
    if (f.status == SectorRun::Status::FAILED) return "fail";
    return "open";
}

std::string yes_no(bool v) { return v ? "yes" : "NO"; }

struct Row {
    std::vector<std::string> cells;
};

// The titles pair with the cells of level_cells by position alone, 16 on each side. A column
// added, removed or moved here needs the same change there, or the values print under the wrong
// title.
std::vector<std::string> level_header() {
    return {"#", "lvl", "code", "name", "fuel", "heat", "3*/2*", "route", "pull", "best", "wins", "diff", "3* clean",
            "jewels", "goal", "ok"};
}

// A dash means that the column does not apply. The training level gets one for the pull and the
// clean line, and for the goal if it has no jewels, while any other level without jewels prints
// "NO" there because its goal cannot be met. best_heat is -1 until a winning flight is found, so
// it prints as a dash too. The jewel cell counts the bits set in the mask: 0b101 in a level of 3
// jewels gives "2/3".
std::vector<std::string> level_cells(const LevelReport& r) {
    const bool play = !r.tutorial;
    return {format("%d", r.index),
            r.label,
            r.code,
            r.name,
            format("%d", r.fuel),
            format("%.1f", r.heat),
            format("%.1f/%.1f", r.star3, r.star2),
            flight_cell(r.route),
            play ? flight_cell(r.pull) : "-",
            r.best_heat >= 0.0 ? format("%.1f", r.best_heat) : "-",
            format("%.1f%%", 100.0 * double(r.wins) / double(std::max(1L, r.samples))),
            format("%.1f", shown(r.difficulty)),
            play ? yes_no(r.three_clean) : "-",
            r.jewels ? format("%d/%d", std::popcount(unsigned(r.jewels_home)), r.jewels) : "-",
            r.jewels ? yes_no(r.goal) : (play ? "NO" : "-"),
            r.ok() ? "ok" : "FAIL"};
}

// One row of the stage table, built up level by level in summarise. The flags start out true and a
// single level is enough to clear them.
struct StageSummary {
    int stage = 0;
    std::string name;
    int levels = 0;
    int failing = 0;
    std::string curve;
    bool rises = true;
    // Stays a dash when there is no level directly before the stage's first one to compare with.
    std::string dips = "-";
    bool three = true;
    bool goals = true;
    // Lowest and highest winning share among the stage's levels, in percent.
    double wins_lo = 0.0, wins_hi = 0.0;
};

// Folds the level reports into one row per stage in a single pass. The reports must be in rising
// index order: a new row starts whenever the stage changes, so a stage whose levels were not
// adjacent would get two rows.
std::vector<StageSummary> summarise(const std::vector<LevelReport>& reports, const std::vector<StageInfo>& stages) {
    std::vector<StageSummary> out;
    for (const LevelReport& r : reports) {
        const int s = SectorDefs::stage_of(r.index);
        if (out.empty() || out.back().stage != s) {
            StageSummary st;
            st.stage = s;
            st.name = size_t(s) < stages.size() ? stages[size_t(s)].name : "";
            out.push_back(st);
        }
        StageSummary& st = out.back();
        const bool first = st.levels == 0;
        // Dividing by at least 1 gives 0% instead of a division by zero when no grid flight was
        // made. 12 wins in 2400 samples give 0.5%.
        const double share = 100.0 * double(r.wins) / double(std::max(1L, r.samples));
        if (!first) {
            // The reference points into the reports vector, so the element before it is the
            // previous report. That is valid here because a stage that already has a level means r
            // is not the first element.
            const LevelReport& prev = *(&r - 1);
            // Neighbours in the vector are compared only when their indices are neighbours too, so
            // a gap in the list is not judged. The test uses printed values: 7.62 after 7.58 shows
            // as 7.6 twice and counts as not rising.
            if (prev.index == r.index - 1 && !(shown(r.difficulty) > shown(prev.difficulty))) st.rises = false;
        } else if (r.index > 0 && r.index % SectorDefs::PER_STAGE == 0 && &r != &reports.front()) {
            // The check against reports.front() above keeps this step back inside the vector when
            // the list begins at a later stage's first level.
            const LevelReport& prev = *(&r - 1);
            if (prev.index == r.index - 1) st.dips = shown(r.difficulty) < shown(prev.difficulty) ? "yes" : "NO";
        }
        st.curve += (first ? "" : " ") + format("%.1f", shown(r.difficulty));
        st.levels += 1;
        st.failing += r.ok() ? 0 : 1;
        // The training level has no say in the clean-line and goal columns, matching the dashes in
        // its own row.
        if (!r.tutorial) {
            st.three = st.three && r.three_clean;
            st.goals = st.goals && r.goal;
        }
        // The first level sets both ends. Starting from the 0.0 defaults would pin the lowest
        // share at zero for every stage.
        st.wins_lo = first ? share : std::min(st.wins_lo, share);
        st.wins_hi = first ? share : std::max(st.wins_hi, share);
    }
    return out;
}

std::vector<std::string> stage_header() {
    return {"stage", "name", "levels", "difficulty curve", "rises", "dips at start", "winning share", "3* clean", "goals", "failing"};
}

// Stages are counted from 0 inside and printed from 1. The winning share runs from highest to
// lowest, such as "8.0% .. 0.5%", so it reads from the easiest level to the hardest. The order
// must match stage_header.
std::vector<std::string> stage_cells(const StageSummary& s) {
    return {format("%d", s.stage + 1), s.name, format("%d", s.levels), s.curve, yes_no(s.rises), s.dips,
            format("%.1f%% .. %.1f%%", s.wins_hi, s.wins_lo), yes_no(s.three), yes_no(s.goals), format("%d", s.failing)};
}

// A plain table with columns padded to their widest cell.
std::string plain_table(const std::vector<std::string>& header, const std::vector<std::vector<std::string>>& rows) {
    // One width per header column, raised by widen to the longest cell before the first line is
    // written.
    std::vector<size_t> w(header.size(), 0);
    auto widen = [&](const std::vector<std::string>& r) {
        for (size_t i = 0; i < r.size() && i < w.size(); ++i) {
            // Column widths in characters, not bytes ("°" and "*" are one each).
            size_t n = 0;
            // Counts the bytes that do not continue a UTF-8 character, since continuation bytes
            // have 10 as their top bits. "°" is the two bytes C2 B0: the first is counted, the
            // second is not, which makes one column.
            for (unsigned char c : r[i]) n += (c & 0xC0) != 0x80;
            w[i] = std::max(w[i], n);
        }
    };
    // The header and every row must be measured before line runs. It subtracts a cell's length
    // from the column width in unsigned arithmetic, and a cell wider than its column would wrap
    // round to an enormous padding.
    widen(header);
    for (const auto& r : rows) widen(r);
    auto line = [&](const std::vector<std::string>& r) {
        std::string s;
        for (size_t i = 0; i < r.size(); ++i) {
            size_t n = 0;
            for (unsigned char c : r[i]) n += (c & 0xC0) != 0x80;
            // Pads to the column width plus a gap of two, with no gap after the last cell. A
            // 4-character cell in a 6-character column gets 2 + 2 = 4 spaces.
            s += r[i] + std::string(w[i] - n + (i + 1 < r.size() ? 2 : 0), ' ');
        }
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s + "\n";
    };
    std::string out = line(header);
    for (const auto& r : rows) out += line(r);
    return out;
}

// Needs no padding, because a Markdown renderer sets the column widths itself. The row of dashes
// after the header is what makes it a table, and it needs one group for each header cell.
std::string markdown_table(const std::vector<std::string>& header, const std::vector<std::vector<std::string>>& rows) {
    auto line = [](const std::vector<std::string>& r) {
        std::string s = "|";
        for (const std::string& c : r) s += " " + c + " |";
        return s + "\n";
    };
    std::string out = line(header);
    out += "|";
    for (size_t i = 0; i < header.size(); ++i) out += "---|";
    out += "\n";
    for (const auto& r : rows) out += line(r);
    return out;
}

// Builds lines such as: campaign "stages": missing or not a list. A fault with a level index names
// the level's number, its label and, where the file gave one, its code.
std::string problem_line(const Problem& p, const std::vector<std::string>& codes) {
    std::string where = "campaign";
    if (p.level >= 0) {
        where = format("level %d (%s", p.level, SectorDefs::level_label(p.level).c_str());
        // codes comes from the raw file and can be shorter than the index asks for, or hold an
        // empty entry for a level without a usable code. Either way the code is left out and the
        // label still names the level.
        if (size_t(p.level) < codes.size() && !codes[size_t(p.level)].empty()) where += " " + codes[size_t(p.level)];
        where += ")";
    }
    // A fault that concerns a whole level has an empty key, and then no pair of quotes is printed.
    return where + (p.key.empty() ? "" : " \"" + p.key + "\"") + ": " + p.what;
}

// File faults come first, then each level's own in report order. Both reports use this list, so
// they agree on the faults and their order.
std::vector<Problem> all_problems(const std::vector<LevelReport>& reports, const std::vector<Problem>& file_problems) {
    std::vector<Problem> all = file_problems;
    for (const LevelReport& r : reports) all.insert(all.end(), r.problems.begin(), r.problems.end());
    return all;
}

} // namespace

// Must run before a report is printed: an added problem turns the level's ok() false, which
// changes its last cell and the stage's failing count. The fault goes to the later level of the
// pair.
void check_campaign(std::vector<LevelReport>& reports) {
    for (size_t i = 1; i < reports.size(); ++i) {
        LevelReport& r = reports[i];
        const LevelReport& prev = reports[i - 1];
        if (prev.index != r.index - 1) continue;
        // Rounded to one decimal as in the tables, so a verdict can be checked by eye. 6.04 after
        // 5.96 prints as 6.0 twice and fails the rising test.
        const double d = shown(r.difficulty), p = shown(prev.difficulty);
        // A remainder of 0 marks the first level of a stage, which must come out below the level
        // before it. Every other level must come out above. Equal values fail in both cases.
        if (r.index % SectorDefs::PER_STAGE != 0) {
            if (!(d > p))
                r.problems.push_back({r.index, "difficulty",
                                      format("%.1f does not rise above the level before (%.1f)", d, p)});
        } else if (!(d < p)) {
            r.problems.push_back({r.index, "difficulty",
                                  format("%.1f: a stage should open easier than the finale before it (%.1f)", d, p)});
        }
    }
}

std::string text_report(const std::vector<LevelReport>& reports, const CampaignInfo& campaign, double seconds) {
    const std::vector<StageInfo>& stages = campaign.stages;
    const std::vector<Problem>& file_problems = campaign.problems;
    std::vector<std::vector<std::string>> rows;
    for (const LevelReport& r : reports) rows.push_back(level_cells(r));
    std::string out = plain_table(level_header(), rows) + "\n";
    std::vector<std::vector<std::string>> srows;
    for (const StageSummary& s : summarise(reports, stages)) srows.push_back(stage_cells(s));
    out += plain_table(stage_header(), srows);

    // Only levels with explorer notes get a paragraph, so an ordinary run goes straight on to the
    // faults.
    for (const LevelReport& r : reports)
        if (!r.notes.empty()) {
            out += format("\nlevel %d (%s %s %s):\n", r.index, r.label.c_str(), r.code.c_str(), r.name.c_str());
            for (const std::string& n : r.notes) out += "  " + n + "\n";
        }

    const std::vector<Problem> all = all_problems(reports, file_problems);
    out += "\n";
    for (const Problem& p : all) out += "FAIL " + problem_line(p, campaign.codes) + "\n";
    // Adds up both burn grids. The route and pull flights are not part of the total.
    long flights = 0;
    for (const LevelReport& r : reports) flights += r.samples + r.two_burn_samples;
    out += format("%d levels checked, %zu problems, %ld grid flights, %.1f s\n", int(reports.size()), all.size(), flights, seconds);
    return out;
}

// Unlike the text report, this one takes no running time and prints no flight total, so unchanged
// level files do not alter the page from run to run.
std::string markdown_report(const std::vector<LevelReport>& reports, const CampaignInfo& campaign) {
    const std::vector<StageInfo>& stages = campaign.stages;
    const std::vector<Problem>& file_problems = campaign.problems;
    std::string out;
    out += "# The campaign's levels\n\n";
    out += "Regenerate this page from the repository root after changing a level file:\n\n";
    out += "    cmake --build --preset dev --target levelcheck && ./build/tools/levelcheck/levelcheck --resources=. --markdown > docs/levels.md\n\n";
    out += "It is written by `levelcheck` (tools/levelcheck/), which validates data/levels.json,\n";
    out += "data/level_text.json and data/lenses.json, flies every level's reference route the way the\n";
    out += "play screen's bonus-orb probe does, and searches each level's burn space with the game's own\n";
    out += "`SectorRun`. The same program runs as the `levelcheck` test and fails on any problem below.\n\n";
    out += "## Stages\n\n";
    std::vector<std::vector<std::string>> srows;
    for (const StageSummary& s : summarise(reports, stages)) srows.push_back(stage_cells(s));
    out += markdown_table(stage_header(), srows);
    out += "\n## Levels\n\n";
    std::vector<std::vector<std::string>> rows;
    for (const LevelReport& r : reports) rows.push_back(level_cells(r));
    out += markdown_table(level_header(), rows);
    out += "\n### Columns\n\n";
    // The doubled backslash puts "\*" on the page. Without it Markdown would read the asterisks as
    // emphasis marks.
    out += "- **3\\*/2\\***: heat left (seconds) needed for 3 and for 2 stars.\n";
    out += "- **route**: the reference route flown as the bonus-orb probe flies it: stars and heat left.\n";
    out += "- **pull**: a full pull at the start along the level's guide direction (\"pull\" in data/lenses.json),\n"
           "  which the ghost drag shows after two failures; it must win, and still win 1° to either side.\n";
    out += "- **best**: the most heat left by any winning flight the search found.\n";
    // Lists the burn times after the start, giving "0.75, 1.5, 3, 5" for the present grid. Time 0
    // is left out because the sentence already says "at the start".
    std::string times;
    for (double t : GRID_TIMES)
        if (t > 0.0) times += (times.empty() ? "" : ", ") + format("%g", t);
    // The numbers come from the grid constants, so the text follows when they change: every 2°,
    // sizes 10% to 100%. The step is worked out from the first two sizes only, so the sentence
    // holds only while GRID_MAGS is evenly spaced.
    out += format("- **wins**: the share of the one-burn grid that wins: every %g° of direction, burn sizes %g%% to %g%%\n"
                  "  in steps of %g%%, burned at the start or after %s s of coasting.\n",
                  GRID_ANGLE_STEP, GRID_MAGS[0] * 100.0, GRID_MAGS[std::size(GRID_MAGS) - 1] * 100.0,
                  (GRID_MAGS[1] - GRID_MAGS[0]) * 100.0, times.c_str());
    out += "- **diff**: log2(grid flights / winning flights); one point more halves the winning share.\n"
           "  It must rise within every stage and dip at the start of the next one.\n";
    // Filled in from the tolerances of the search: 1° of direction, 0.03 * 100 = 3% of a full burn
    // and 0.1 s.
    out += format("- **3\\* clean**: some flight earns 3 stars and keeps them when every burn is %g° off either way,\n"
                  "  %g%% of a full burn weaker or stronger, or (for a burn made in flight) %g s early or late.\n",
                  AIM_TOL_DEG, MAG_TOL * 100.0, TIME_TOL);
    out += "- **jewels**: jewels brought home by some winning flight / jewels in the level.\n";
    out += "- **goal**: the stage's jewel badge goal can be met (stage 5 in a single burn).\n";
    out += "\nThe search also flies a coarse two-burn grid on levels with two or more burns of fuel.\n";
    const std::vector<Problem> all = all_problems(reports, file_problems);
    // The heading appears only when there is something to list.
    if (!all.empty()) {
        out += "\n## Problems\n\n";
        for (const Problem& p : all) out += "- " + problem_line(p, campaign.codes) + "\n";
    }
    return out;
}

} // namespace kel::levelcheck
