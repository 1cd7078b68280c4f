/*
 * Turns the prompter model's cue outline into ready-to-draw values: the header's position and
 * timers, the current section's card, the overview rows, and when the header next needs redrawing.
 * Sections are indexed through clampedSectionIndex. header and card return nothing for an empty
 * outline, and overview returns no rows. card is built on header. secondsUntilHeaderChanges works
 * from the same starts that headerClocks collects, so a view can time its redraw to the moment a
 * shown second turns.
 */
#include "CueCardContent.h"

#include "strings/LocalizationManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tavilo::cuecard {

namespace {

std::string titleOrUntitled(const std::string& title, const LocalizationManager& texts)
{
    return title.empty() ? texts.text(LK::libUntitled) : title;
}

// Floor, then a lower bound of 0: a start 2.7 s ago gives 2, and a start still ahead gives 0
// rather than a negative time.
int64_t wholeSecondsSince(const std::optional<Date>& start, Date now)
{
    if (!start)
        return 0;
    return std::max<int64_t>(0, static_cast<int64_t>(std::floor(now.secondsSince(*start))));
}

} // namespace

std::string minutesSeconds(int64_t seconds)
{
    // Negatives show as "0:00". Minutes keep counting past an hour, so 3725 gives "62:05".
    seconds = std::max<int64_t>(0, seconds);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%lld:%02lld", static_cast<long long>(seconds / 60),
        static_cast<long long>(seconds % 60));
    return buffer;
}

double Progress::barFillWidth(double trackWidth) const
{
    // Fewer than two points divide by 1, so the fill spans the whole track. Index 1 of 4 on a
    // 200-point track fills 100. Index 0 of 20 on a 40-point track would fill 2 and is raised to
    // 3.
    const double n = count < 2 ? 1.0 : static_cast<double>(count);
    return std::max(3.0, trackWidth * static_cast<double>(index + 1) / n);
}

Face face(const PrompterModel& model)
{
    // An empty outline shows the hint whatever the overview flag says.
    if (model.cueScript().sections.empty())
        return Face::noOutlineHint;
    return model.cueShowingOverview() ? Face::overview : Face::card;
}

std::optional<Header> header(const PrompterModel& model, Date now)
{
    const auto& sections = model.cueScript().sections;
    if (sections.empty())
        return std::nullopt;
    const int64_t count = static_cast<int64_t>(sections.size());
    // The outline is non-empty here, so the clamped index keeps `sections[index]` in range.
    const int64_t index = model.clampedSectionIndex();
    const CueSection& section = sections[static_cast<size_t>(index)];

    Header h;
    h.position = std::to_string(index + 1) + "/" + std::to_string(count);
    // The total timer needs both the setting and a recorded start.
    if (model.showCueTotalTimer() && model.cueStartedAt())
        h.totalTimer = "· " + minutesSeconds(wholeSecondsSince(model.cueStartedAt(), now));
    if (model.cueSectionStartedAt()) {
        const int64_t elapsed = wholeSecondsSince(model.cueSectionStartedAt(), now);
        std::string timer = minutesSeconds(elapsed);
        if (section.timeBudgetSeconds) {
            timer += " / " + minutesSeconds(*section.timeBudgetSeconds);
            // Strictly greater: 60 s against a 60 s budget shows "1:00 / 1:00" and is not yet
            // over.
            h.overBudget = elapsed > *section.timeBudgetSeconds;
        }
        h.sectionTimer = timer;
    }
    return h;
}

HeaderClocks headerClocks(const PrompterModel& model)
{
    HeaderClocks clocks;
    clocks.sectionStartedAt = model.cueSectionStartedAt();
    if (model.showCueTotalTimer())
        clocks.totalStartedAt = model.cueStartedAt();
    return clocks;
}

std::optional<double> secondsUntilHeaderChanges(const HeaderClocks& clocks, Date now)
{
    // Timer events may come a little early or late; a millisecond past the turn is late
    // enough that rounding cannot leave the old second on screen, and too little to see.
    constexpr double kPastTheTurn = 0.001;
    std::optional<double> soonest;
    // Each shown timer gives its own wait, missing ones are skipped, and the shorter wait wins.
    // With no timers the result stays empty.
    for (const auto& start : { clocks.sectionStartedAt, clocks.totalStartedAt }) {
        if (!start)
            continue;
        const double elapsed = now.secondsSince(*start);
        // Shown as whole seconds never below 0, so the first turn is at 1 second.
        const double nextTurn = std::max(1.0, std::floor(elapsed) + 1);
        const double wait = nextTurn - elapsed + kPastTheTurn;
        soonest = soonest ? std::min(*soonest, wait) : wait;
    }
    return soonest;
}

std::optional<Card> card(const PrompterModel& model, const LocalizationManager& texts, Date now)
{
    auto h = header(model, now);
    if (!h)
        return std::nullopt;
    const auto& sections = model.cueScript().sections;
    const int64_t count = static_cast<int64_t>(sections.size());
    const int64_t index = model.clampedSectionIndex();
    const CueSection& section = sections[static_cast<size_t>(index)];

    Card c;
    c.header = std::move(*h);
    c.title = titleOrUntitled(section.title, texts);
    c.materials = section.materials;
    c.isLastPoint = index == count - 1;
    // The next section's title is read only when this one is not the last, so `index + 1` stays in
    // range.
    c.footer = c.isLastPoint
        ? texts.text(LK::cueLastPoint)
        : texts.format(LK::cueNextPoint, { titleOrUntitled(sections[static_cast<size_t>(index + 1)].title, texts) });
    c.progress.index = index;
    c.progress.count = count;
    // At 15 points or more the bar is drawn and the capsule list stays empty.
    c.progress.isBar = count >= 15;
    if (!c.progress.isBar) {
        for (int64_t i = 0; i < count; ++i)
            c.progress.capsules.push_back(i < index ? CapsuleTone::before
                    : i == index                    ? CapsuleTone::current
                                                    : CapsuleTone::after);
    }
    return c;
}

std::vector<OverviewRow> overview(const PrompterModel& model, const LocalizationManager& texts)
{
    std::vector<OverviewRow> rows;
    const auto& sections = model.cueScript().sections;
    const int64_t current = model.clampedSectionIndex();
    for (size_t i = 0; i < sections.size(); ++i) {
        OverviewRow row;
        const auto position = static_cast<int64_t>(i);
        row.number = position + 1;
        row.title = titleOrUntitled(sections[i].title, texts);
        if (sections[i].timeBudgetSeconds)
            row.budget = minutesSeconds(*sections[i].timeBudgetSeconds);
        row.tone = position < current ? CapsuleTone::before
            : position == current     ? CapsuleTone::current
                                      : CapsuleTone::after;
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace tavilo::cuecard
